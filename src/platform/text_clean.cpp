/*
 * Walks a text one UTF-8 sequence at a time. utf8::sequenceLength gives each sequence's length,
 * and a length of 0 is treated as a byte that starts no well-formed sequence. kindOf sorts each
 * sequence into text, line break or other control. visibleControls writes breaks and controls as
 * escapes, plainText turns breaks into blanks and drops controls, and firstChars only counts
 * sequences to find where to cut. No function keeps state between calls.
 */
#include "platform/text_clean.h"

#include "platform/utf8.h"

#include <cstdio>

namespace textclean {
namespace {

// The three classes drive both rewriting functions: text is copied as is, a line break becomes an
// escape or a blank, and another control becomes an escape or nothing.
enum class Kind { kText, kLineBreak, kControl };

// What the well-formed sequence `seq` is. Line breaks are the characters that some reader of
// a text takes as the end of a line; the other control characters are C0, DEL and C1.
Kind kindOf(std::string_view seq) {
    // `seq` is never empty, because both callers pass a sequence whose length sequenceLength
    // reported as nonzero.
    const auto b0 = static_cast<unsigned char>(seq[0]);
    if (seq.size() == 1) {
        if (b0 == '\n' || b0 == '\r' || b0 == '\t' || b0 == '\v' || b0 == '\f') return Kind::kLineBreak;
        return b0 < 0x20 || b0 == 0x7F ? Kind::kControl : Kind::kText;
    }
    const auto b1 = static_cast<unsigned char>(seq[1]);
    // A well-formed sequence starting with C2 has a second byte of at least 0x80. The test b1 <=
    // 0x9F therefore selects exactly U+0080..U+009F, the C1 controls, of which only U+0085 counts
    // as a line break.
    if (seq.size() == 2 && b0 == 0xC2 && b1 <= 0x9F) return b1 == 0x85 ? Kind::kLineBreak : Kind::kControl;  // C1, NEL
    if (seq == "\xE2\x80\xA8" || seq == "\xE2\x80\xA9") return Kind::kLineBreak;  // U+2028, U+2029
    return Kind::kText;
}

void appendHex(std::string& out, const char* form, unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, form, value);
    out += buffer;
}

}  // namespace

// A byte that starts no well-formed sequence is escaped and skipped one byte at a time, so the
// following bytes are read afresh. Example: "a\r\nb" gives a\r\nb with the backslashes written
// out, on one line.
std::string visibleControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8::sequenceLength(text, i);
        if (len == 0) {
            appendHex(out, "\\x%02X", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        const std::string_view seq = text.substr(i, len);
        i += len;
        if (kindOf(seq) == Kind::kText) {
            out += seq;
            continue;
        }
        // Only \r, \n and \t get short escapes. \v, \f, other C0 controls, DEL, the C1 controls
        // and U+2028/U+2029 fall to the default case.
        switch (seq[0]) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (len == 1) appendHex(out, "\\x%02X", static_cast<unsigned char>(seq[0]));
                else if (len == 2) appendHex(out, "\\u%04X", static_cast<unsigned char>(seq[1]));  // U+0080-U+009F
                else appendHex(out, "\\u%04X", 0x2000u + (static_cast<unsigned char>(seq[2]) - 0x80u));
        }
    }
    return out;
}

// find returns npos when there is no NUL, and substr then keeps the whole text. inBreak turns a
// run of breaks into one blank: "a\r\n\nb" → "a b". A control between breaks leaves inBreak
// unchanged, so "a\n\x01\nb" also gives one blank, while an invalid byte resets it. Nothing is
// trimmed, so a leading break gives a leading blank.
std::string plainText(std::string_view text) {
    // The UTF-8 bytes of U+FFFD, added once for each byte that starts no well-formed sequence.
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    text = text.substr(0, text.find('\0'));
    std::string out;
    out.reserve(text.size());
    bool inBreak = false;  // a run of line breaks ("\r\n", "\n\n") is one blank
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8::sequenceLength(text, i);
        if (len == 0) {
            out += kReplacement;
            inBreak = false;
            ++i;
            continue;
        }
        const std::string_view seq = text.substr(i, len);
        i += len;
        switch (kindOf(seq)) {
            case Kind::kText:
                out += seq;
                inBreak = false;
                break;
            case Kind::kLineBreak:
                if (!inBreak) out += ' ';
                inBreak = true;
                break;
            case Kind::kControl: break;
        }
    }
    return out;
}

// Counts sequences, not bytes: "é1" with maxChars 1 moves `at` past the two bytes of "é" and
// returns "é". A byte that starts no well-formed sequence counts as a one-byte character, so `at`
// always advances and never passes the end. maxChars 0 gives an empty view, and the result points
// into `text`.
std::string_view firstChars(std::string_view text, std::size_t maxChars) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < maxChars && at < text.size(); ++n) {
        const std::size_t len = utf8::sequenceLength(text, at);
        at += len > 0 ? len : 1;
    }
    return text.substr(0, at);
}

}  // namespace textclean
