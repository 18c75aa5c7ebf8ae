/*
 * Checks the form of a word against its option's kind without converting it. A caller asks
 * needs_value whether the option must have the next word, is_option_value whether that word fits,
 * and option_value_hint for the wording of a refusal. The three share no state.
 */
#include "host/option_value.h"

#include "host/decimal.h"

namespace zanth {

namespace {

// Two values joined by the first `separator`, each one beginning with a number `part` accepts.
bool is_pair(std::string_view text, char separator, bool (*part)(std::string_view)) {
    // Only the first separator splits: "1920x1080" gives "1920" and "1080", while "x1080" is
    // refused for its empty first part.
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) return false;
    return part(text.substr(0, at)) && part(text.substr(at + 1));
}

} // namespace

bool needs_value(OptionValue kind) {
    return kind != OptionValue::none && kind != OptionValue::optional_text;
}

bool is_option_value(OptionValue kind, std::string_view text) {
    switch (kind) {
    case OptionValue::integer:
        return begins_with_int(text);
    case OptionValue::decimal:
        return begins_with_decimal(text);
    case OptionValue::decimal_pair:
        // Without ':' the whole text is one number; with it both sides must pass, so "4:" is
        // refused.
        return text.find(':') == std::string_view::npos ? begins_with_decimal(text)
                                                        : is_pair(text, ':', &begins_with_decimal);
    case OptionValue::size_or_auto:
        return text == "auto" || is_pair(text, 'x', &begins_with_int);
    case OptionValue::none:
    case OptionValue::text:
    case OptionValue::optional_text:
        break;
    }
    return true;
}

std::string_view option_value_hint(OptionValue kind) {
    switch (kind) {
    case OptionValue::integer:
        return "a whole number";
    case OptionValue::decimal:
        return "a number";
    case OptionValue::decimal_pair:
        return "a number, or two joined by ':'";
    case OptionValue::size_or_auto:
        return "auto, or WIDTHxHEIGHT";
    case OptionValue::none:
    case OptionValue::text:
    case OptionValue::optional_text:
        break;
    }
    // These kinds accept any word in is_option_value, so no refusal needs a hint for them.
    return "";
}

} // namespace zanth
