/*
 * Turns clipboard content into media entries, trying the file-manager URI list first and the plain
 * text only when that yields nothing. Both forms split lines with forEachLine and check each
 * candidate path with stat. Folders go to scanFolder at depth 0, and files are kept by extension.
 * The URI form reaches a path through localPathOf, which strips the scheme and host and
 * percent-decodes the rest.
 */
#include "playlist/clipboard_media.h"

#include <sys/stat.h>

#include "platform/path_text.h"
#include "playlist/folder_scan.h"
#include "playlist/media_types.h"

namespace playlist {

namespace {

// Longest name a copied-file list may hold; longer ones are not paths.
constexpr std::size_t kMaxClipboardName = 32767;

enum class Kind { kMissing, kFile, kDirectory };

// stat follows symbolic links, so a link to a folder is scanned. Anything that exists and is not a
// folder counts as kFile.
Kind kindOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Kind::kMissing;
    return S_ISDIR(st.st_mode) ? Kind::kDirectory : Kind::kFile;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t stop = text.find_first_of("\r\n", pos);
        if (stop == std::string_view::npos) stop = text.size();
        const std::string_view line = text.substr(pos, stop - pos);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            const std::size_t last = line.find_last_not_of(" \t");
            fn(line.substr(first, last - first + 1));
        }
        pos = stop + 1;
    }
}

// The local path of a file:// URI, or "" when it is not one.
std::string localPathOf(std::string_view uri) {
    if (!pathtext::startsWithNoCase(uri, "file://")) return {};
    uri.remove_prefix(7);
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && pathtext::asciiLower(host) != "localhost") return {};
    std::string path = percentDecode(uri.substr(slash));
    // A %00 escape would put a NUL in the path, which c_str() would cut short, so such paths are
    // refused.
    if (path.find('\0') != std::string::npos) return {};
    return path;
}

}  // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present and hex: "a%2Fb" gives "a/b", while "%4" and "%zz" stay as
        // written. Decoded bytes are not scanned again.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

Items mediaFromUriList(std::string_view uriList) {
    Items out;
    forEachLine(uriList, [&out](std::string_view line) {
        if (line.front() == '#') return;  // comment lines are allowed in URI lists
        const std::string path = localPathOf(line);
        if (path.empty() || path.size() >= kMaxClipboardName) return;
        switch (kindOf(path)) {
            case Kind::kDirectory:
                scanFolder(path, out, 0);
                break;
            case Kind::kFile:
                if (hasAudioExtension(path) || hasVideoExtension(path)) out.push_back(path);
                break;
            case Kind::kMissing:
                break;
        }
    });
    return out;
}

Items mediaFromText(std::string_view text) {
    Items out;
    forEachLine(text, [&out](std::string_view line) {
        // Scheme prefixes match case-sensitively, and such lines are kept whole without any check.
        for (std::string_view scheme : {"http://", "https://", "mms://", "rtsp://"}) {
            if (line.starts_with(scheme)) {
                out.emplace_back(std::string(line));
                return;
            }
        }
        const std::string path(line);
        if (path.size() >= kMaxClipboardName || path.find('\0') != std::string::npos) return;
        switch (kindOf(path)) {
            case Kind::kDirectory:
                scanFolder(path, out, 0);
                break;
            case Kind::kFile:
                // Unlike the URI-list form, plain text keeps audio files only, not video.
                if (hasAudioExtension(path)) out.push_back(path);
                break;
            case Kind::kMissing:
                break;
        }
    });
    return out;
}

Items mediaFromClipboardContent(std::string_view uriList, std::string_view text) {
    Items out = mediaFromUriList(uriList);
    if (out.empty()) out = mediaFromText(text);
    return out;
}

}  // namespace playlist
