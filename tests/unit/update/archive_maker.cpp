/*
 * Builds a gzip-compressed pax-restricted tar file from ArchiveEntry values through libarchive's
 * write API. The archive is opened on the path, and each entry gets a header whose file type
 * follows its Kind. Regular files then get their bytes, and closing flushes the compressed stream.
 * Failures are folded into one flag, and each entry object is freed whatever happened.
 */
#include "archive_maker.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace testsupport {

bool writeTarGz(const std::string& path, const std::vector<ArchiveEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    bool ok = true;
    for (const ArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        // The mode is applied as permission bits to every kind, including folders, links and
        // devices.
        archive_entry_set_perm(entry, e.mode);
        switch (e.kind) {
        case ArchiveEntry::Kind::kFile:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
            break;
        case ArchiveEntry::Kind::kFolder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case ArchiveEntry::Kind::kSymlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.content.c_str());
            break;
        case ArchiveEntry::Kind::kHardlink:
            // A hard link is written as a regular-file header that carries a link target and no
            // size, so no data follows it.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.content.c_str());
            break;
        case ArchiveEntry::Kind::kCharDevice:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        case ArchiveEntry::Kind::kFifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
        }
        // Once a step fails, short-circuiting skips the header and data writes of all later
        // entries, while the loop still frees each entry.
        ok = ok && archive_write_header(a, entry) == ARCHIVE_OK;
        // Only regular files with bytes get data; an empty file's header already records size 0.
        if (e.kind == ArchiveEntry::Kind::kFile && !e.content.empty())
            ok = ok && archive_write_data(a, e.content.data(), e.content.size()) == static_cast<la_ssize_t>(e.content.size());
        archive_entry_free(entry);
    }
    // The close runs before the earlier flag is consulted, so the archive is finalized even after
    // a failure and its result is combined with the rest.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

}  // namespace testsupport
