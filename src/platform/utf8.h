// The one reading of UTF-8 well-formedness the program uses: no overlong forms, no surrogates,
// nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length in bytes (1-4) of the well-formed UTF-8 sequence that starts at `text[at]`, or 0
// when none starts there.
std::size_t sequenceLength(std::string_view text, std::size_t at);

}  // namespace utf8
