/*
 * Parses the text of the dialog's number fields without the C library. afterSign skips leading
 * blanks and reads one sign. readInteger then adds up digits in a long long, and readDecimal
 * passes the unsigned remainder to std::from_chars. Both functions apply the sign themselves,
 * because from_chars accepts no leading plus.
 */
#include "shell/options/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace options {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text after leading blanks and a sign; `negative` tells which sign was read.
std::string_view afterSign(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    return text.substr(i);
}

}  // namespace

std::optional<int> readInteger(std::string_view text) {
    bool negative = false;
    const std::string_view digits = afterSign(text, negative);
    long long value = 0;
    // The limit is one past INT_MAX so that "-2147483648", whose digits reach 2147483648, can
    // still be negated into INT_MIN.
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    for (char c : digits) {
        if (!isDigit(c)) break;
        value = value * 10 + (c - '0');
        // Stopping here keeps a long run of digits from overflowing the long long.
        if (value > kLimit) return std::nullopt;
    }
    if (negative) value = -value;
    // For example, "2147483648" passes the loop, stays positive and is refused here.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> readDecimal(std::string_view text) {
    bool negative = false;
    const std::string_view rest = afterSign(text, negative);
    // Only the plain decimal form: a letter after the sign (inf, nan, hexadecimal) is no number.
    if (rest.empty() || !(isDigit(rest[0]) || (rest[0] == '.' && rest.size() > 1 && isDigit(rest[1])))) return 0.0;
    double value = 0.0;
    // from_chars stops at the first character that cannot continue the number, so trailing text is
    // ignored.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    // For example, "1e999" reports out of range and reads as nothing, not as an infinity.
    if (error == std::errc::result_out_of_range || !std::isfinite(value)) return std::nullopt;
    if (error != std::errc()) return 0.0;
    return negative ? -value : value;
}

}  // namespace options
