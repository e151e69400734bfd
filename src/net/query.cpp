/*
 * Builds form-style query strings. Each name and value is percent-encoded, the results are joined
 * as name=value pairs separated by '&', and the string can be appended to a URL.
 */
#include "net/query.h"

namespace net {

// Letters, digits and - . _ ~ pass through unchanged, a space becomes '+', and every other byte
// becomes % plus two uppercase hex digits. A two-byte UTF-8 character therefore gives two such
// triples.
std::string encodeQueryComponent(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three output bytes per input byte is the most any byte needs.
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string formEncode(const QueryPairs& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out += '&';
        out += encodeQueryComponent(name);
        out += '=';
        out += encodeQueryComponent(value);
    }
    return out;
}

std::string withQuery(std::string url, const QueryPairs& pairs) {
    if (pairs.empty()) return url;
    // Uses '&' when the address already has a query: "a?x=1" with the pair ("b", "c d") gives
    // "a?x=1&b=c+d".
    url += url.find('?') == std::string::npos ? '?' : '&';
    return url + formEncode(pairs);
}

}  // namespace net
