// What a release archive may hold before it is unpacked over the program: regular files,
// folders and links that stay inside it. Refused: absolute names, ".." components, links
// (symbolic or hard) that point outside the archive's folder, devices, FIFOs and sockets, and
// anything the reader cannot read to its end.
#pragma once

#include <string>

namespace update {

// True when every entry of the archive at `path` (tar, gzip or xz compressed) is acceptable;
// otherwise false with the reason (for the log) in `reason`.
bool archiveIsSafe(const std::string& path, std::string* reason = nullptr);

}  // namespace update
