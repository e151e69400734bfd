/*
 * Checks a gzip- or xz-compressed tar before it is unpacked. Each header is read in turn and the
 * archive is refused on the first entry that is absolute or climbs with "..", a hard link without
 * a valid in-archive target, a symbolic link resolving outside, or a device or special file. A
 * damaged or truncated body, or an archive with no entries, is refused too. When reason is
 * non-null it receives the cause.
 */
#include "update/archive_check.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string_view>
#include <vector>

namespace update {
namespace {

struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The name's components with "." and empty ones dropped; false when it is absolute or one is "..".
bool components(std::string_view name, std::vector<std::string_view>& out) {
    // The vector is reused across entries, so it starts empty on each call.
    out.clear();
    if (!name.empty() && name.front() == '/') return false;
    std::size_t from = 0;
    // The `<=` also visits the part after the last slash. "a//./b/" yields {"a", "b"}, and an
    // empty name yields none.
    while (from <= name.size()) {
        std::size_t end = name.find('/', from);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(from, end - from);
        if (part == "..") return false;
        if (!part.empty() && part != ".") out.push_back(part);
        from = end + 1;
    }
    return true;
}

// A symbolic link's target, read from the link's folder, stays inside the archive.
bool linkStaysInside(std::string_view entry, std::string_view target) {
    // Entry "docs/x" with target "../y" resolves from {docs} to {} and then {y}: inside. Target
    // "../../y" meets its second ".." with an empty folder and is refused.
    if (target.empty() || target.front() == '/') return false;
    std::vector<std::string_view> folder;
    // An entry with no real component has no folder to resolve from.
    if (!components(entry, folder) || folder.empty()) return false;
    folder.pop_back();
    std::size_t from = 0;
    while (from <= target.size()) {
        std::size_t end = target.find('/', from);
        if (end == std::string_view::npos) end = target.size();
        const std::string_view part = target.substr(from, end - from);
        if (part == "..") {
            if (folder.empty()) return false;
            folder.pop_back();
        } else if (!part.empty() && part != ".") {
            folder.push_back(part);
        }
        from = end + 1;
    }
    return true;
}

// Returning false lets each caller refuse and leave in one statement.
bool refuse(std::string* reason, const std::string& why) {
    if (reason) *reason = why;
    return false;
}

}  // namespace

bool archiveIsSafe(const std::string& path, std::string* reason) {
    // The deleter frees the reader on every return path.
    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    if (!reader) return refuse(reason, "cannot make an archive reader");
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    if (archive_read_open_filename(reader.get(), path.c_str(), 65536) != ARCHIVE_OK)
        return refuse(reason, std::string("not a readable archive: ") + archive_error_string(reader.get()));
    std::vector<std::string_view> parts;
    int entries = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) return refuse(reason, std::string("damaged archive: ") + archive_error_string(reader.get()));
        const char* rawName = archive_entry_pathname(entry);
        // A missing pathname becomes empty and is refused on the next line.
        const std::string name = rawName ? rawName : "";
        if (name.empty() || !components(name, parts)) return refuse(reason, "entry outside the folder: " + name);
        const mode_t type = archive_entry_filetype(entry);
        // An entry with a hard-link target is judged by that target, ahead of its file type.
        if (const char* hard = archive_entry_hardlink(entry)) {
            // The target is read from the archive root and must name at least one component.
            if (!components(hard, parts) || parts.empty()) return refuse(reason, "hard link outside the folder: " + name);
        } else if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !linkStaysInside(name, target)) return refuse(reason, "link pointing outside the folder: " + name);
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return refuse(reason, "device or special file: " + name);
        }
        // Reading the data to its end finds a body cut short.
        if (archive_read_data_skip(reader.get()) != ARCHIVE_OK)
            return refuse(reason, std::string("damaged archive: ") + archive_error_string(reader.get()));
        ++entries;
    }
    // At least one entry is needed: an archive with none is refused even though nothing in it
    // failed.
    if (entries == 0) return refuse(reason, "empty archive");
    return true;
}

}  // namespace update
