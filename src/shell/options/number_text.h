// Reading the digits-only fields of the Options dialog as the C library's atoi and atof read
// text: leading blanks are skipped, a sign is taken, the number ends at the first character
// that cannot continue it, and text that does not start with a number reads as 0. Unlike
// them, a number too large for its type is not wrapped or clamped: it reads as nothing, which
// the caller treats as out of range.
#pragma once

#include <optional>
#include <string_view>

namespace options {

std::optional<int> readInteger(std::string_view text);
// Decimal text with an optional fraction and exponent, always with a point (never the
// locale's comma); infinities and NaN read as nothing.
std::optional<double> readDecimal(std::string_view text);

}  // namespace options
