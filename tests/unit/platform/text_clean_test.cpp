/*
 * Tests three text helpers. `visibleControls` (for the log) turns control characters and invalid
 * UTF-8 into visible escapes. `plainText` (for speech and lists) turns them into blanks, drops
 * them, or replaces invalid bytes with U+FFFD. `firstChars` counts characters, not bytes.
 */
#include "platform/text_clean.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

struct CleanCase {
    std::string in;
    std::string visible;  // for the log
    std::string plain;    // for speech and lists
};

TEST(TextClean, ControlCharactersBecomeEscapesForTheLogAndBlanksOrNothingForSpeech) {
    const CleanCase cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        {"a\rb\nc\td", "a\\rb\\nc\\td", "a b c d"},
        {"502 Bad\r[2026-01-01 00:00:00] [EXIT] Vireon logger stopped",
         "502 Bad\\r[2026-01-01 00:00:00] [EXIT] Vireon logger stopped",
         "502 Bad [2026-01-01 00:00:00] [EXIT] Vireon logger stopped"},
        {"bell\x07 esc\x1B[31m del\x7F", "bell\\x07 esc\\x1B[31m del\\x7F", "bell esc[31m del"},
        {"v\x0B" "f\x0C", "v\\x0Bf\\x0C", "v f "},
        {"one\r\ntwo\n\n\tthree\x01\r\nfour", "one\\r\\ntwo\\n\\n\\tthree\\x01\\r\\nfour", "one two three four"},
        {"nel\xC2\x85 csi\xC2\x9B nbsp\xC2\xA0", "nel\\u0085 csi\\u009B nbsp\xC2\xA0", "nel  csi nbsp\xC2\xA0"},
        {"ls\xE2\x80\xA8ps\xE2\x80\xA9 nnbsp\xE2\x80\xAF", "ls\\u2028ps\\u2029 nnbsp\xE2\x80\xAF", "ls ps  nnbsp\xE2\x80\xAF"},
        {"bad\xFF\xC0\xAF", "bad\\xFF\\xC0\\xAF", "bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut\xE2\x82", "cut\\xE2\\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"Song\0Junk\r\n"s, "Song\\x00Junk\\r\\n", "Song"},
        {"\0hidden"s, "\\x00hidden", ""},
        {"", "", ""},
    };
    for (const CleanCase& c : cases) {
        // The failure message prints the escaped form, since the raw input may hold bytes that
        // garble test output.
        EXPECT_EQ(textclean::visibleControls(c.in), c.visible) << c.visible;
        EXPECT_EQ(textclean::plainText(c.in), c.plain) << c.visible;
    }
}

TEST(TextClean, FirstCharsNeverCutsACharacterInTwo) {
    // Characters of one, two, three and four UTF-8 bytes, so every cut point falls after a whole
    // character.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5z";  // a é € 🎵 z
    // `expected[n]` is the first n characters; n of 5 and 6 both give the whole text, so asking
    // past the end returns everything.
    const std::string expected[] = {"", "a", "a\xC3\xA9", "a\xC3\xA9\xE2\x82\xAC",
                                    "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", text, text};
    for (std::size_t n = 0; n < std::size(expected); ++n)
        EXPECT_EQ(textclean::firstChars(text, n), expected[n]) << n;
}

}  // namespace
