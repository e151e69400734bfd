// Texts that come from outside the program (server answers, tags, stream titles, file names)
// made safe for the two places where some characters do harm: the log, where one entry must
// stay one line, and speech, where control characters are read out or cut an utterance short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace textclean {

// The text with every control character written as a visible escape ("\r", "\n", "\t",
// "\x1B", "\u0085", "\u2028") and every byte that does not start well-formed UTF-8 as
// "\xNN". The result has no line break of any kind, so a log entry built from it is one line.
std::string visibleControls(std::string_view text);

// The text up to its first NUL, with each run of line breaks and tabs turned into one blank, the other
// control characters left out and bytes that do not start well-formed UTF-8 replaced by
// U+FFFD: what is said and what lists keep.
std::string plainText(std::string_view text);

// The first `maxChars` characters of well-formed UTF-8 `text` (all of it when shorter); never
// cuts a character in two.
std::string_view firstChars(std::string_view text, std::size_t maxChars);

}  // namespace textclean
