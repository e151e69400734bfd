/*
 * Converts between a path and the one-line value the settings file stores. encodeStoredPath adds
 * kPrefix and escapes only when the path holds CR or LF. decodeStoredPath undoes the escapes only
 * on values that begin with that prefix, so each direction agrees with the other.
 */
#include "storage/stored_path.h"

namespace storage {
namespace {

constexpr std::string_view kPrefix = "file://";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::size_t utf8Chars(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::optional<std::string> encodeStoredPath(std::string_view path, std::size_t maxChars) {
    std::string out;
    // '%' is escaped only together with the prefix, so a plain path containing "%0A" is stored as
    // it is and reads back unchanged.
    if (path.find_first_of("\r\n") == std::string_view::npos) {
        out = path;
    } else {
        out = kPrefix;
        for (char c : path) {
            if (c == '%') out += "%25";
            else if (c == '\r') out += "%0D";
            else if (c == '\n') out += "%0A";
            else out += c;
        }
    }
    // Checking maxChars == 0 first keeps maxChars - 1 from wrapping; with maxChars 5, "abcd"
    // passes and "abcde" is refused.
    if (maxChars == 0 || utf8Chars(out) > maxChars - 1) return std::nullopt;
    return out;
}

std::string decodeStoredPath(std::string_view value) {
    if (value.substr(0, kPrefix.size()) != kPrefix) return std::string(value);
    value.remove_prefix(kPrefix.size());
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // i + 2 < size means two characters follow the '%'; a "%4" at the end is copied literally.
        if (value[i] == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 && hexValue(value[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace storage
