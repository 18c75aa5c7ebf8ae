// How the control console reads a count or other whole number: in decimal, or in hexadecimal after
// "0x" or "0X", so that a count may be written in the base of the address beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zanth {

// The number the word begins with, an optional sign included, read up to the first other character
// ("3x" is 3, "0x10" is 16, "0x1g" is 1; "0x" with no hexadecimal digit after it is the decimal 0).
// A number beyond 64 bits is held at the nearest end. Nothing when the word begins with no number.
std::optional<std::int64_t> leading_count(std::string_view word);

// The same number when it is the whole word, else nothing: for telling a count from a name that may
// begin with digits ("3dumps").
std::optional<std::int64_t> whole_count(std::string_view word);

} // namespace zanth
