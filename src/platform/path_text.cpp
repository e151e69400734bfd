/*
 * Compares and folds text by ASCII letters only, and picks extensions, file names and URL schemes
 * out of entry text; bytes outside A-Z, UTF-8 included, are compared unchanged.
 */
#include "platform/path_text.h"

#include <algorithm>

namespace pathtext {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string asciiLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

// With equal sizes, a case-insensitive prefix test covers the whole text.
bool equalsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && startsWithNoCase(a, b); }

// Keeps the dot: "song.MP3" gives ".MP3". Text with no '.' gives an empty view.
std::string_view fileExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : path.substr(dot);
}

// Splits at the last '/' or '\\', so Windows and POSIX entries both work; a trailing separator
// gives an empty name.
std::string_view fileName(std::string_view entry) {
    const std::size_t sep = entry.find_last_of("/\\");
    return sep == std::string_view::npos ? entry : entry.substr(sep + 1);
}

bool isUrl(std::string_view entry) {
    return startsWithNoCase(entry, "http://") || startsWithNoCase(entry, "https://") ||
           startsWithNoCase(entry, "ftp://");
}

}  // namespace pathtext
