// Lenient decimal numbers of the command line and the settings files: leading blanks
// skipped, an optional sign, digits up to the first other character; no digits read as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zanth {

// Integer value; values beyond the 32-bit range saturate at its ends.
int32_t parse_decimal_int(std::string_view text);

// The same number where a setting's whole value must be one: at least one digit, and after it only
// blanks or a '#' comment. Nothing for anything else ("loud", "maybe", "5x").
std::optional<int32_t> parse_setting_int(std::string_view text);

// Value with an optional fraction and exponent ("1.5", "-2e3"); no digits read as 0.
// Only decimal notation counts: "inf", "nan" and hexadecimal forms read as 0.
double parse_decimal_double(std::string_view text);

// Whether the text is one number of the forms above and nothing else: no blanks, no other
// characters after it ("2x", "abc", " 2" and "" are not). A word that passes reads the same number
// through parse_decimal_int or parse_decimal_double.
bool is_whole_int(std::string_view text);
bool is_whole_decimal(std::string_view text);

} // namespace zanth
