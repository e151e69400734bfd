// Checking a downloaded file against the list of SHA-256 sums its release publishes beside it
// ("<64 hex digits>  <name>" or "<64 hex digits> *<name>", one file a line).
#pragma once

#include <string>

namespace checksums {

// The lower-case SHA-256 that `sums` lists for exactly `name`, or "" when no line names it.
std::string sumFor(const std::string& sums, const std::string& name);

// The lower-case hexadecimal SHA-256 of the file at `path`, or "" when it cannot be read.
std::string sha256OfFile(const std::string& path);

}  // namespace checksums
