// Release archives for tests, written with libarchive: each entry a regular file, a folder, a
// symbolic or hard link, or a device, with whatever name the test gives it.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ArchiveEntry {
    enum class Kind { kFile, kFolder, kSymlink, kHardlink, kCharDevice, kFifo };
    Kind kind = Kind::kFile;
    std::string name;
    std::string content;  // a file's bytes, or a link's target
    int mode = 0644;
};

// Writes a gzip-compressed tar archive to `path`; false on failure.
bool writeTarGz(const std::string& path, const std::vector<ArchiveEntry>& entries);

}  // namespace testsupport
