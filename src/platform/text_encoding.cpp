/*
 * Converts text from other encodings to UTF-8. appendUtf8 encodes one code point, and the
 * Windows-1252, Latin-1 and UTF-16 decoders each pass it one code point at a time. isValidUtf8
 * checks a whole text with utf8::sequenceLength. legacyToUtf8 uses that check to keep text that is
 * already UTF-8 and to read anything else as Windows-1252. Values out of range and surrogates
 * become U+FFFD inside appendUtf8.
 */
#include "platform/text_encoding.h"

#include "platform/utf8.h"

#include <cstdint>

namespace textenc {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 0x80..0x9F; the undefined positions keep their own value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

// The code point's size sets the byte count: below 0x80 one byte, below 0x800 two, below 0x10000
// three, otherwise four. Example: U+00E9 → 0xC0 | (0xE9 >> 6) = C3, then 0x80 | (0xE9 & 0x3F) =
// A9.
void appendUtf8(std::string& out, char32_t cp) {
    // Code points above U+10FFFF and UTF-16 surrogates cannot be encoded in UTF-8, so they are
    // replaced first. After this, the four-byte branch only sees U+10000..U+10FFFF.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// An empty text is valid; the check stops at the first byte that starts no well-formed sequence.
bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8::sequenceLength(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Bytes 0x80..0x9F go through the table, and every other byte is its own code point, as in
// Latin-1. The reserve adds half the input size because high bytes grow to two or three bytes; it
// is only a hint.
std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? char32_t{kCp1252High[b - 0x80]} : char32_t{b});
    }
    return out;
}

// Each byte is its own code point in 0x00..0xFF, so each input byte gives one or two output bytes
// and never U+FFFD.
std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) appendUtf8(out, static_cast<std::uint8_t>(ch));
    return out;
}

// Text that is valid UTF-8, plain ASCII included, is returned unchanged. Anything else is decoded
// entirely as Windows-1252, so a single bad byte makes every byte be read that way.
std::string legacyToUtf8(std::string_view text) {
    return isValidUtf8(text) ? std::string(text) : cp1252ToUtf8(text);
}

// Dividing the size by 2 drops a trailing odd byte. bigEndian decides which byte of each unit is
// the high one. With stopAtNul, decoding ends at the first zero unit; without it, zero units
// become NUL characters in the output.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian, bool stopAtNul) {
    std::string out;
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t k) -> char16_t {
        const auto a = static_cast<std::uint8_t>(bytes[2 * k]);
        const auto b = static_cast<std::uint8_t>(bytes[2 * k + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (std::size_t k = 0; k < units; ++k) {
        const char16_t u = unitAt(k);
        if (u == 0 && stopAtNul) break;
        // A high surrogate followed by a low one is combined, and k skips the low unit: D83D DE00
        // → 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at the end, or followed by
        // anything else, falls through alone, and the next unit is decoded on its own.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const char16_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        appendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
    }
    return out;
}

}  // namespace textenc
