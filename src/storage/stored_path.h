// Paths (and URLs) as the settings file stores them: the saved queue, the last file and the
// recent files. A value in the file is one line, so a path holding a line break (CR or LF)
// cannot be written as it stands; it is stored as "file://" followed by the path with '%', CR
// and LF percent-encoded (a file URI, for the usual absolute path). Every other path is stored
// exactly as it is, as it always was, so files written before stay readable both ways.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace storage {

// The stored form of `path`; nullopt when that form would be longer than `maxChars` - 1
// characters (the read cap of the key), which would cut it into another path.
std::optional<std::string> encodeStoredPath(std::string_view path, std::size_t maxChars);

// The path a stored value stands for: a "file://" value has its %XX escapes undone (a '%' not
// followed by two hex digits stays as it is); anything else is returned unchanged.
std::string decodeStoredPath(std::string_view value);

}  // namespace storage
