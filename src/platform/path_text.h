// The small text helpers of paths and URLs that the queue, the tags and the engine share:
// file names and extensions (with '/' or '\' as separators, as in files written on Windows),
// URL schemes, and comparisons that ignore ASCII case.
#pragma once

#include <string>
#include <string_view>

namespace pathtext {

// The text from the last '.' of the whole string to its end, dot included; "" without a dot.
// (A dot in a folder name counts when the file name has none.)
std::string_view fileExtension(std::string_view path);

// The text after the last '/' or '\' (the whole string when there is none).
std::string_view fileName(std::string_view entry);

// Entries beginning with "http://", "https://" or "ftp://", in any case.
bool isUrl(std::string_view entry);

// ASCII lower case; other bytes unchanged.
std::string asciiLower(std::string_view text);
// Comparisons that ignore ASCII case.
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace pathtext
