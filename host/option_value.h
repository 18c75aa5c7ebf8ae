// What a command-line option takes after it. The command-line pass checks each value against its
// kind before the option acts, so that a value the option cannot use ends the start with one line
// before anything is written. A number is read up to the first other character ("2x" is 2, "50%" is
// 50); a value with no number at its start is refused, never read as 0.
#pragma once

#include <string_view>

namespace zanth {

enum class OptionValue {
    none,          // a switch: takes no word
    text,          // any word; the option checks it itself
    optional_text, // the next word when there is one; without it the option says what it takes
    integer,       // begins with a whole number: an optional sign and digits
    decimal,       // begins with a number with an optional fraction and exponent
    decimal_pair,  // a number, or two joined by ':'
    size_or_auto,  // "auto", or two whole numbers joined by 'x'
};

// Whether the option needs the next word as its value.
bool needs_value(OptionValue kind);

// Whether `text` is a value of the kind; text and optional_text take any word.
bool is_option_value(OptionValue kind, std::string_view text);

// How a value of the kind is written, for the line that refuses one ("a whole number").
std::string_view option_value_hint(OptionValue kind);

} // namespace zanth
