/*
 * Walks directories with opendir and readdir, each handle held in a DirHandle that closes it on
 * every return. scanFolder descends depth first and shares one output vector across levels, so the
 * kMaxQueueItems limit stops the whole walk. loadFolderOfFile reads a single level and finds where
 * the given file sits among what it collected.
 */
#include "playlist/folder_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/path_text.h"
#include "playlist/media_types.h"

namespace playlist {

namespace {

enum class Kind { kOther, kFile, kDirectory };

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The kind of an entry without following links: a symbolic link is kOther.
Kind kindOf(const dirent* entry, const std::string& fullPath) {
    switch (entry->d_type) {
        case DT_REG: return Kind::kFile;
        case DT_DIR: return Kind::kDirectory;
        // d_type is only a hint; when the file system leaves it unknown, lstat decides, and lstat
        // does not follow a link.
        case DT_UNKNOWN: break;
        default: return Kind::kOther;
    }
    struct stat st {};
    if (::lstat(fullPath.c_str(), &st) != 0) return Kind::kOther;
    if (S_ISREG(st.st_mode)) return Kind::kFile;
    if (S_ISDIR(st.st_mode)) return Kind::kDirectory;
    return Kind::kOther;
}

}  // namespace

// Example: "a" and "b" give "a/b", "a/" and "b" give "a/b", and an empty folder with "b" gives
// "b".
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

void scanFolder(const std::string& folder, Items& out, int depth) {
    // Checked before opening: with the starting folder at 0, folders at depth 32 are still read
    // but their subfolders are not.
    if (depth > kMaxScanDepth) return;
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (out.size() >= kMaxQueueItems) return;
        if (isDotOrDotDot(entry->d_name)) continue;
        std::string full = joinPath(folder, entry->d_name);
        switch (kindOf(entry, full)) {
            case Kind::kDirectory:
                scanFolder(full, out, depth + 1);
                break;
            case Kind::kFile:
                if (hasAudioExtension(full)) out.push_back(std::move(full));
                break;
            case Kind::kOther:
                break;
        }
    }
}

int loadFolderOfFile(const std::string& path, Items& out) {
    const std::size_t sep = path.rfind('/');
    if (sep == std::string::npos) {
        out = {path};
        return 0;
    }
    // The folder keeps its trailing slash so names join directly: "/m/a.mp3" gives folder "/m/"
    // and name "a.mp3".
    const std::string folder = path.substr(0, sep + 1);
    const std::string_view name = std::string_view(path).substr(sep + 1);
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir) {
        out = {path};
        return 0;
    }
    Items found;
    int start = -1;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (found.size() >= kMaxQueueItems) break;
        if (isDotOrDotDot(entry->d_name)) continue;
        std::string full = folder + entry->d_name;
        // A link to a file counts here (only folder links are never followed by scans).
        struct stat st {};
        const bool isFile = entry->d_type == DT_REG ||
                            ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                             ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode));
        if (!isFile || !hasAudioExtension(entry->d_name)) continue;
        // Only the first case-insensitive match counts. When the file is not found (not audio, or
        // past the limit), index 0 is returned.
        if (start < 0 && pathtext::equalsNoCase(entry->d_name, name)) {
            start = static_cast<int>(found.size());
        }
        found.push_back(std::move(full));
    }
    out = std::move(found);
    return start < 0 ? 0 : start;
}

}  // namespace playlist
