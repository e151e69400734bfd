// Conversions of legacy and foreign text to UTF-8: 8-bit text that is not valid UTF-8 is read
// as Windows-1252 (the code page the Windows users of our playlists and tags write), and
// UTF-16 (as found in ID3v2 frames and some playlist files) is converted with unpaired
// surrogates replaced by U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace textenc {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isValidUtf8(std::string_view text);

// Windows-1252 bytes to UTF-8 (the five undefined bytes map to the C1 controls of the same
// value, as Windows does).
std::string cp1252ToUtf8(std::string_view bytes);

// ISO-8859-1 bytes to UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

// `text` unchanged when it is valid UTF-8, else read as Windows-1252.
std::string legacyToUtf8(std::string_view text);

// UTF-16 code units taken two bytes at a time (an odd last byte is ignored), stopping at the
// first 0 unit when `stopAtNul` is set.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian, bool stopAtNul = true);

// Appends the UTF-8 form of `codePoint` (U+FFFD for values that are not scalar values).
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace textenc
