// The properties of our style sheet subset and their parsed values: names, shorthands
// expanded into their longhands, lengths with their units, colours and keywords.
#pragma once

#include "ui/doc/colour.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::doc {

enum class PropertyId : std::uint8_t {
    display,
    position,
    top,
    right,
    bottom,
    left,
    width,
    height,
    min_width,
    min_height,
    max_width,
    max_height,
    margin_top,
    margin_right,
    margin_bottom,
    margin_left,
    padding_top,
    padding_right,
    padding_bottom,
    padding_left,
    border_top_width,
    border_right_width,
    border_bottom_width,
    border_left_width,
    border_top_color,
    border_right_color,
    border_bottom_color,
    border_left_color,
    border_radius,
    background_color,
    color,
    opacity,
    font_family,
    font_size,
    font_weight,
    font_style,
    text_align,
    white_space,
    line_height,
    overflow_x,
    overflow_y,
    row_gap,
    column_gap,
    flex_direction,
    flex_grow,
    flex_shrink,
    justify_content,
    align_items,
    visibility,
    focus,
    tab_index,
    cursor,
    nav_left,
    nav_right,
    count
};
inline constexpr int property_count = static_cast<int>(PropertyId::count);

// Units of a length as written; "dp" and "em" are resolved when values are computed.
enum class Unit : std::uint8_t { none, px, dp, em, percent };

struct PropertyValue {
    enum class Kind : std::uint8_t { keyword, length, colour, number, text };
    Kind kind = Kind::keyword;
    // Keyword: the value of the property's own enumeration; for lengths 0 is auto (or none).
    int keyword = 0;
    float number = 0;
    Unit unit = Unit::none;
    Colour colour;
    std::string text;
};

struct Declaration {
    PropertyId id;
    PropertyValue value;
};

enum class DeclarationResult { ok, unknown_property, invalid_value };

// Parses one declaration, a shorthand into its longhands, appending to `out`. Nothing is
// appended unless the result is ok.
DeclarationResult parse_declaration(std::string_view name, std::string_view value,
                                    std::vector<Declaration>& out);

// Parses a block of "name: value;" declarations (a style attribute, a rule's body). Calls
// `report` with the result, the name and the value of each one that is not ok.
template <class Report>
void parse_declaration_block(std::string_view text, std::vector<Declaration>& out, Report&& report);

// A colour as style sheets write it: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba() (alpha
// 0–255, or 0–1 when written with a decimal point) or a few names.
bool parse_colour(std::string_view text, Colour& out);

std::string_view trim(std::string_view text);

template <class Report>
void parse_declaration_block(std::string_view text, std::vector<Declaration>& out, Report&& report) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view item = trim(text.substr(at, end - at));
        at = end + 1;
        if (item.empty()) continue;
        size_t colon = item.find(':');
        if (colon == std::string_view::npos) {
            report(DeclarationResult::invalid_value, item, std::string_view());
            continue;
        }
        std::string_view name = trim(item.substr(0, colon));
        std::string_view value = trim(item.substr(colon + 1));
        DeclarationResult result = parse_declaration(name, value, out);
        if (result != DeclarationResult::ok) report(result, name, value);
    }
}

} // namespace zanth::doc
