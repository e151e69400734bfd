/*
 * Decodes one UTF-8 sequence only to check it, rejecting overlong forms, surrogates and values
 * past U+10FFFF.
 */
#include "platform/utf8.h"

namespace utf8 {

std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07, min = 0x10000;
    else return 0;
    // The caller must pass at < text.size(); a sequence cut off by the end of the text yields 0.
    if (text.size() - at < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[at + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Example: C0 80 decodes to 0, which is below the 2-byte minimum 0x80, so it is overlong and
    // yields 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace utf8
