// Lenient decimal numbers of the command line and the settings files: leading blanks
// skipped, an optional sign, digits up to the first other character; no digits read as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zanth {

// Integer value; values beyond the 32-bit range saturate at its ends.
int32_t parse_decimal_int(std::string_view text);

// The number a value begins with, read as parse_decimal_int reads it ("80%" is 80, "1.9" is 1,
// "5x" is 5); nothing when no digit follows the blanks and the sign ("loud", "", "- 5"), so that a
// value without a number is refused rather than read as 0.
std::optional<int32_t> leading_int(std::string_view text);

// Value with an optional fraction and exponent ("1.5", "-2e3"); no digits read as 0.
// Only decimal notation counts: "inf", "nan" and hexadecimal forms read as 0.
double parse_decimal_double(std::string_view text);

// Whether the text begins with a number of that form, past leading blanks and a sign: "2x" and
// "50%" do, "abc", "x2" and "" do not. The number itself is what parse_decimal_int or
// parse_decimal_double read.
bool begins_with_int(std::string_view text);
bool begins_with_decimal(std::string_view text);

} // namespace zanth
