/*
 * Numbers are read from the front of a text, and whatever follows them is ignored. The small skip
 * functions return positions, and comparing two positions tells whether digits were present. The
 * parse functions give 0 when there are none, so callers that have to refuse such text ask the
 * begins_with functions first, as leading_int does.
 */
#include "host/decimal.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace zanth {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

size_t skip_blanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return i;
}

size_t skip_digits(std::string_view text, size_t i) {
    while (i < text.size() && is_digit(text[i])) ++i;
    return i;
}

size_t skip_sign(std::string_view text, size_t i) {
    return i < text.size() && (text[i] == '+' || text[i] == '-') ? i + 1 : i;
}

} // namespace

int32_t parse_decimal_int(std::string_view text) {
    size_t i = skip_blanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // The negative side reaches one further, to 2147483648, so that -2147483648 is read exactly.
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                   : int64_t{std::numeric_limits<int32_t>::max()};
    for (; i < text.size() && is_digit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping after each digit keeps `value` small enough that the next multiplication by ten
        // cannot overflow 64 bits, however long the number is.
        if (value > limit) value = limit;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

std::optional<int32_t> leading_int(std::string_view text) {
    if (!begins_with_int(text)) return std::nullopt;
    return parse_decimal_int(text);
}

double parse_decimal_double(std::string_view text) {
    const size_t start = skip_blanks(text);
    size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t integer_end = skip_digits(text, i);
    size_t end = integer_end;
    bool digits = integer_end > i;
    if (end < text.size() && text[end] == '.') {
        const size_t fraction_end = skip_digits(text, end + 1);
        // Digits on either side of the point are enough: "5." and ".5" both count, "." does not.
        digits = digits || fraction_end > end + 1;
        end = fraction_end;
    }
    if (!digits) return 0.0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        const size_t exponent_end = skip_digits(text, e);
        // An 'e' without digits after it is left out, so "2e" and "2e+" read as 2.
        if (exponent_end > e) end = exponent_end;
    }
    const std::string number(text.substr(start, end - start));
    return std::strtod(number.c_str(), nullptr);
}

bool begins_with_int(std::string_view text) {
    const size_t digits = skip_sign(text, skip_blanks(text));
    return skip_digits(text, digits) > digits;
}

bool begins_with_decimal(std::string_view text) {
    const size_t integer = skip_sign(text, skip_blanks(text));
    const size_t integer_end = skip_digits(text, integer);
    if (integer_end > integer) return true;
    return integer_end < text.size() && text[integer_end] == '.' &&
           skip_digits(text, integer_end + 1) > integer_end + 1;
}

} // namespace zanth
