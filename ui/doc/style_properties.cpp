/*
 * Turns the name and value of a style declaration into typed property values. parse_declaration
 * looks the name up in a table of single properties first, and the table row's kind and flags
 * steer parse_value. A name that isn't there goes to parse_shorthand, which splits the value into
 * tokens and emits several declarations through the same value parsers. Results reach the caller's
 * list only once the whole value has been accepted, so a failed declaration adds nothing.
 * parse_colour and trim also serve callers outside.
 */
#include "ui/doc/style_properties.h"

#include "ui/doc/ascii_text.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace zanth::doc {

namespace {

// Several names may share one value, as "italic" and "oblique" do; the number is what gets stored.
struct Keyword {
    std::string_view name;
    int value;
};

// Chooses the branch of parse_value that reads the property's text.
enum class Kind : std::uint8_t { keywords, length, colour, number, weight, family, text, line_height };

// Length flags.
constexpr unsigned allow_auto = 1; // "auto" (keyword 0)
constexpr unsigned allow_none = 2; // "none" (keyword 0)
constexpr unsigned allow_percent = 4;
constexpr unsigned allow_negative = 8;

// `flags` matters to parse_length only, and `keywords` to Kind::keywords only. Rows that give
// neither accept no "auto", "none", percentage or negative length.
struct PropertyInfo {
    std::string_view name;
    PropertyId id;
    Kind kind;
    unsigned flags = 0;
    std::vector<Keyword> keywords = {};
};

// The flags are separate bits, so sets combine with |: margin_length is 1 | 4 | 8 = 13, and
// size_length is 1 | 4 = 5, which leaves out negative values.
constexpr unsigned box_length = allow_percent;
constexpr unsigned margin_length = allow_auto | allow_percent | allow_negative;
constexpr unsigned size_length = allow_auto | allow_percent;
constexpr unsigned max_length = allow_none | allow_percent;

const std::vector<Keyword> overflow_keywords = {{"visible", 0}, {"hidden", 1}, {"auto", 2}, {"scroll", 3}};

// The rows must stand in the order of PropertyId, because info_of uses the id as an index while
// find_property searches by name. A row out of place would still be found by name, but shorthands
// would then be parsed by another property's rules.
const std::array<PropertyInfo, property_count>& properties() {
    static const std::array<PropertyInfo, property_count> table = {{
        {"display",
         PropertyId::display,
         Kind::keywords,
         0,
         {{"none", 0}, {"inline", 1}, {"block", 2}, {"inline-block", 3}, {"flex", 4}}},
        {"position",
         PropertyId::position,
         Kind::keywords,
         0,
         {{"static", 0}, {"relative", 1}, {"absolute", 2}}},
        {"top", PropertyId::top, Kind::length, margin_length},
        {"right", PropertyId::right, Kind::length, margin_length},
        {"bottom", PropertyId::bottom, Kind::length, margin_length},
        {"left", PropertyId::left, Kind::length, margin_length},
        {"width", PropertyId::width, Kind::length, size_length},
        {"height", PropertyId::height, Kind::length, size_length},
        {"min-width", PropertyId::min_width, Kind::length, box_length},
        {"min-height", PropertyId::min_height, Kind::length, box_length},
        {"max-width", PropertyId::max_width, Kind::length, max_length},
        {"max-height", PropertyId::max_height, Kind::length, max_length},
        {"margin-top", PropertyId::margin_top, Kind::length, margin_length},
        {"margin-right", PropertyId::margin_right, Kind::length, margin_length},
        {"margin-bottom", PropertyId::margin_bottom, Kind::length, margin_length},
        {"margin-left", PropertyId::margin_left, Kind::length, margin_length},
        {"padding-top", PropertyId::padding_top, Kind::length, box_length},
        {"padding-right", PropertyId::padding_right, Kind::length, box_length},
        {"padding-bottom", PropertyId::padding_bottom, Kind::length, box_length},
        {"padding-left", PropertyId::padding_left, Kind::length, box_length},
        {"border-top-width", PropertyId::border_top_width, Kind::length},
        {"border-right-width", PropertyId::border_right_width, Kind::length},
        {"border-bottom-width", PropertyId::border_bottom_width, Kind::length},
        {"border-left-width", PropertyId::border_left_width, Kind::length},
        {"border-top-color", PropertyId::border_top_color, Kind::colour},
        {"border-right-color", PropertyId::border_right_color, Kind::colour},
        {"border-bottom-color", PropertyId::border_bottom_color, Kind::colour},
        {"border-left-color", PropertyId::border_left_color, Kind::colour},
        {"border-radius", PropertyId::border_radius, Kind::length},
        {"background-color", PropertyId::background_color, Kind::colour},
        {"color", PropertyId::color, Kind::colour},
        {"opacity", PropertyId::opacity, Kind::number},
        {"font-family", PropertyId::font_family, Kind::family},
        {"font-size", PropertyId::font_size, Kind::length, allow_percent},
        {"font-weight", PropertyId::font_weight, Kind::weight},
        {"font-style",
         PropertyId::font_style,
         Kind::keywords,
         0,
         {{"normal", 0}, {"italic", 1}, {"oblique", 1}}},
        {"text-align",
         PropertyId::text_align,
         Kind::keywords,
         0,
         {{"left", 0}, {"start", 0}, {"center", 1}, {"right", 2}, {"end", 2}}},
        {"white-space", PropertyId::white_space, Kind::keywords, 0, {{"normal", 0}, {"nowrap", 1}}},
        {"line-height", PropertyId::line_height, Kind::line_height, allow_percent},
        {"overflow-x", PropertyId::overflow_x, Kind::keywords, 0, overflow_keywords},
        {"overflow-y", PropertyId::overflow_y, Kind::keywords, 0, overflow_keywords},
        {"row-gap", PropertyId::row_gap, Kind::length},
        {"column-gap", PropertyId::column_gap, Kind::length},
        {"flex-direction", PropertyId::flex_direction, Kind::keywords, 0, {{"row", 0}, {"column", 1}}},
        {"flex-grow", PropertyId::flex_grow, Kind::number},
        {"flex-shrink", PropertyId::flex_shrink, Kind::number},
        {"justify-content",
         PropertyId::justify_content,
         Kind::keywords,
         0,
         {{"flex-start", 0},
          {"start", 0},
          {"flex-end", 1},
          {"end", 1},
          {"center", 2},
          {"space-between", 3},
          {"space-around", 4}}},
        {"align-items",
         PropertyId::align_items,
         Kind::keywords,
         0,
         {{"stretch", 0}, {"flex-start", 1}, {"start", 1}, {"flex-end", 2}, {"end", 2}, {"center", 3}}},
        {"visibility", PropertyId::visibility, Kind::keywords, 0, {{"visible", 0}, {"hidden", 1}}},
        {"focus", PropertyId::focus, Kind::keywords, 0, {{"none", 0}, {"auto", 1}}},
        {"tab-index", PropertyId::tab_index, Kind::keywords, 0, {{"none", 0}, {"auto", 1}}},
        {"cursor", PropertyId::cursor, Kind::text},
        {"nav-left", PropertyId::nav_left, Kind::keywords, 0, {{"none", 0}, {"auto", 1}}},
        {"nav-right", PropertyId::nav_right, Kind::keywords, 0, {{"none", 0}, {"auto", 1}}},
    }};
    return table;
}

// Null means that the name isn't a single property; it may still be a shorthand. The comparison is
// exact, so the caller lowers the name first.
const PropertyInfo* find_property(std::string_view name) {
    for (const PropertyInfo& info : properties())
        if (info.name == name) return &info;
    return nullptr;
}

const PropertyInfo& info_of(PropertyId id) {
    return properties()[static_cast<size_t>(id)];
}

// Splits a value at white space outside parentheses.
std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
        size_t start = i;
        int depth = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c == '(') ++depth;
            if (c == ')') --depth;
            // At depth 0 only, so "1px rgba(0, 0, 0, 128)" gives two tokens and not five. An
            // unclosed '(' takes the rest of the text into its token.
            if (depth == 0 && is_space(c)) break;
            ++i;
        }
        // Blanks at the end leave an empty stretch, which must not become a token.
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// The whole text has to be a number: "12x" fails because strtof stops before the end.
bool parse_float(std::string_view text, float& out) {
    if (text.empty()) return false;
    // strtof needs a terminating null, which a string_view doesn't promise.
    std::string copy(text);
    char* end = nullptr;
    out = std::strtof(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && end != copy.c_str();
}

// A number with an optional unit: "12px", "1.5em", "50%", "0".
bool parse_dimension(std::string_view text, float& number, Unit& unit) {
    // Walks back over the letters and '%' at the end: "1.5em" splits at 3 into "1.5" and "em". A
    // word such as "auto" is all suffix, leaves no number and so fails.
    size_t split = text.size();
    while (split > 0 && ((text[split - 1] >= 'a' && text[split - 1] <= 'z') || text[split - 1] == '%'))
        --split;
    std::string suffix = lower(text.substr(split));
    if (!parse_float(text.substr(0, split), number)) return false;
    if (suffix.empty())
        unit = Unit::none;
    else if (suffix == "px")
        unit = Unit::px;
    else if (suffix == "dp")
        unit = Unit::dp;
    else if (suffix == "em")
        unit = Unit::em;
    else if (suffix == "%")
        unit = Unit::percent;
    else
        return false;
    return true;
}

// Keywords are tried before numbers, and only those the property's flags admit. On success `out`
// is either keyword 0 or a length whose unit is never Unit::none.
bool parse_length(const PropertyInfo& info, std::string_view text, PropertyValue& out) {
    std::string word = lower(text);
    if (((info.flags & allow_auto) && word == "auto") || ((info.flags & allow_none) && word == "none")) {
        out.kind = PropertyValue::Kind::keyword;
        out.keyword = 0;
        return true;
    }
    float number = 0;
    Unit unit = Unit::none;
    if (!parse_dimension(text, number, unit)) return false;
    // A percentage is refused where the property has no flag for it, so "border-radius: 50%" is an
    // invalid value.
    if (unit == Unit::percent && !(info.flags & allow_percent)) return false;
    if (number < 0 && !(info.flags & allow_negative)) return false;
    // Unitless lengths other than 0 are read as pixels, as RCSS does.
    out.kind = PropertyValue::Kind::length;
    out.number = number;
    out.unit = unit == Unit::none ? Unit::px : unit;
    return true;
}

// The -1 for other characters lets parse_colour test and store a digit in one step.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Rounds to the nearest whole number: 127.5 becomes 128. Values above 255 are caught first, and
// 255 itself turns into 255.5, which the cast cuts back to 255.
std::uint8_t clamp_channel(float v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5f);
}

// Reads one value by the rules of `info`. The reset lets callers reuse `out`, but after a failure
// it may be partly filled and must not be used.
bool parse_value(const PropertyInfo& info, std::string_view text, PropertyValue& out) {
    out = PropertyValue();
    switch (info.kind) {
    case Kind::keywords: {
        std::string word = lower(text);
        // The table's names are lower case, so lowering the text makes keywords independent of
        // case.
        for (const Keyword& k : info.keywords)
            if (k.name == word) {
                out.keyword = k.value;
                return true;
            }
        return false;
    }
    case Kind::length:
        return parse_length(info, text, out);
    case Kind::colour:
        out.kind = PropertyValue::Kind::colour;
        return parse_colour(text, out.colour);
    case Kind::number:
        out.kind = PropertyValue::Kind::number;
        // Opacity, flex-grow and flex-shrink come through here; negative numbers are refused, but
        // there is no upper limit.
        return parse_float(text, out.number) && out.number >= 0;
    // Both words become numbers, so later code deals with one form. Numeric weights run from 1 to
    // 1000, both included.
    case Kind::weight: {
        std::string word = lower(text);
        out.kind = PropertyValue::Kind::number;
        if (word == "normal")
            out.number = 400;
        else if (word == "bold")
            out.number = 700;
        else if (!parse_float(text, out.number) || out.number < 1 || out.number > 1000)
            return false;
        return true;
    }
    case Kind::family:
    case Kind::text: {
        out.kind = PropertyValue::Kind::text;
        // Quotes are dropped wherever they stand and the case is kept. A value made of quotes
        // alone comes out empty and is refused.
        std::string value;
        for (char c : text)
            if (c != '"' && c != '\'') value += c;
        out.text = value;
        return !value.empty();
    }
    // The kind tells a factor from a length: "1.5" is stored as a number, while "150%" and "20px"
    // are stored as lengths with their units. "normal" becomes the factor 1.2.
    case Kind::line_height: {
        if (lower(text) == "normal") {
            out.kind = PropertyValue::Kind::number;
            out.number = 1.2f;
            return true;
        }
        float number = 0;
        Unit unit = Unit::none;
        if (!parse_dimension(text, number, unit) || number < 0) return false;
        out.kind = unit == Unit::none ? PropertyValue::Kind::number : PropertyValue::Kind::length;
        out.number = number;
        out.unit = unit;
        return true;
    }
    }
    return false;
}

// The 1–4 value form of margin, padding, border-width and border-color.
bool parse_four(const std::array<PropertyId, 4>& ids, std::string_view text, std::vector<Declaration>& out) {
    std::vector<std::string_view> parts = tokens(text);
    if (parts.empty() || parts.size() > 4) return false;
    // Row n - 1 tells which of n values goes to the top, right, bottom and left. "1px 2px 3px"
    // uses {0, 1, 2, 1}: top 1, right 2, bottom 3, left 2.
    static constexpr std::array<std::array<int, 4>, 4> pick = {
        {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}}};
    std::array<PropertyValue, 4> values;
    // The first side's row serves for all the values, which holds as long as the four sides share
    // kind and flags in the table.
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parse_value(info_of(ids[0]), parts[i], values[i])) return false;
    for (size_t side = 0; side < 4; ++side)
        out.push_back({ids[side], values[static_cast<size_t>(pick[parts.size() - 1][side])]});
    return true;
}

// "border" and "border-<side>": a width, a colour and a style word in any order.
bool parse_border(const std::vector<size_t>& sides, std::string_view text, std::vector<Declaration>& out) {
    static constexpr std::array<PropertyId, 4> widths = {
        PropertyId::border_top_width, PropertyId::border_right_width, PropertyId::border_bottom_width,
        PropertyId::border_left_width};
    static constexpr std::array<PropertyId, 4> colours = {
        PropertyId::border_top_color, PropertyId::border_right_color, PropertyId::border_bottom_color,
        PropertyId::border_left_color};
    PropertyValue width;
    width.kind = PropertyValue::Kind::length;
    width.unit = Unit::px;
    PropertyValue colour;
    colour.kind = PropertyValue::Kind::colour;
    // Without a colour in the text only widths are declared, so "border: 2px" leaves border
    // colours from other rules alone.
    bool has_colour = false;
    std::vector<std::string_view> parts = tokens(text);
    if (parts.empty()) return false;
    for (std::string_view part : parts) {
        std::string word = lower(part);
        if (word == "none") {
            // "none" is expressed as width 0, since no property stores a border style; for the
            // same reason "solid" is accepted and skipped.
            width.number = 0;
        } else if (word == "solid") {
            continue;
        } else if (parse_colour(part, colour.colour)) {
            has_colour = true;
        } else if (!parse_length(info_of(PropertyId::border_top_width), part, width)) {
            return false;
        }
    }
    for (size_t side : sides) {
        out.push_back({widths[side], width});
        if (has_colour) out.push_back({colours[side], colour});
    }
    return true;
}

// `known` separates the two reasons for false: it stays true when the name is a shorthand with a
// bad value, and turns false when no name matched.
bool parse_shorthand(std::string_view name, std::string_view text, std::vector<Declaration>& out,
                     bool& known) {
    known = true;
    using P = PropertyId;
    if (name == "margin")
        return parse_four({P::margin_top, P::margin_right, P::margin_bottom, P::margin_left}, text, out);
    if (name == "padding")
        return parse_four({P::padding_top, P::padding_right, P::padding_bottom, P::padding_left}, text, out);
    if (name == "border-width")
        return parse_four(
            {P::border_top_width, P::border_right_width, P::border_bottom_width, P::border_left_width}, text,
            out);
    if (name == "border-color")
        return parse_four(
            {P::border_top_color, P::border_right_color, P::border_bottom_color, P::border_left_color}, text,
            out);
    if (name == "border") return parse_border({0, 1, 2, 3}, text, out);
    if (name == "border-top") return parse_border({0}, text, out);
    if (name == "border-right") return parse_border({1}, text, out);
    if (name == "border-bottom") return parse_border({2}, text, out);
    if (name == "border-left") return parse_border({3}, text, out);
    if (name == "background") {
        PropertyValue value;
        value.kind = PropertyValue::Kind::colour;
        // Takes a colour or "none"; an image or a second token makes the value invalid.
        if (lower(trim(text)) != "none" && !parse_colour(text, value.colour)) return false;
        out.push_back({P::background_color, value});
        return true;
    }
    // Both take one or two values. With a single token parts[0] and parts.back() are the same, so
    // "gap: 4px" sets both row and column to 4px.
    if (name == "overflow" || name == "gap") {
        bool overflow = name == "overflow";
        std::vector<std::string_view> parts = tokens(text);
        if (parts.empty() || parts.size() > 2) return false;
        PropertyId first = overflow ? P::overflow_x : P::row_gap;
        PropertyId second = overflow ? P::overflow_y : P::column_gap;
        PropertyValue a, b;
        if (!parse_value(info_of(first), parts[0], a) || !parse_value(info_of(first), parts.back(), b))
            return false;
        // overflow: x y; gap: row column.
        out.push_back({first, a});
        out.push_back({second, b});
        return true;
    }
    if (name == "flex") {
        std::vector<std::string_view> parts = tokens(text);
        PropertyValue grow, shrink;
        grow.kind = shrink.kind = PropertyValue::Kind::number;
        // Words count only when they stand alone. With more tokens `word` stays empty and the
        // first token must be a number, so "none 1" fails.
        std::string word = parts.size() == 1 ? lower(parts[0]) : std::string();
        if (word == "none") {
            grow.number = 0;
            shrink.number = 0;
        } else if (word == "auto") {
            grow.number = 1;
            shrink.number = 1;
        } else {
            if (parts.empty() || parts.size() > 3 || !parse_float(parts[0], grow.number) || grow.number < 0)
                return false;
            // Applies when no second number is given: "flex: 2" declares grow 2 and shrink 1.
            shrink.number = 1;
            if (parts.size() >= 2 && !parse_float(parts[1], shrink.number)) return false;
        }
        out.push_back({P::flex_grow, grow});
        out.push_back({P::flex_shrink, shrink});
        return true;
    }
    known = false;
    return false;
}

} // namespace

// The result is a view into `text`, or an empty view when there is nothing but white space.
std::string_view trim(std::string_view text) {
    size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    size_t b = text.find_last_not_of(" \t\r\n");
    return text.substr(a, b - a + 1);
}

// Accepts hex, rgb() and rgba() forms and a short list of names. `out` is assigned only just
// before a true return, which parse_border relies on.
bool parse_colour(std::string_view text, Colour& out) {
    text = trim(text);
    if (text.empty()) return false;
    if (text[0] == '#') {
        std::string_view hex = text.substr(1);
        std::array<int, 8> d{};
        // Stops at 8 digits to stay inside the array; longer text falls to the default case below
        // and is refused by its length.
        for (size_t i = 0; i < hex.size() && i < 8; ++i)
            if ((d[i] = hex_digit(hex[i])) < 0) return false;
        auto pair = [&](size_t i) { return static_cast<std::uint8_t>(d[i] * 16 + d[i + 1]); };
        // Doubling a hex digit equals multiplying by 17: 'f' is 15 and gives 255, '8' gives 136,
        // so "#f80" is the same as "#ff8800".
        auto single = [&](size_t i) { return static_cast<std::uint8_t>(d[i] * 17); };
        switch (hex.size()) {
        case 3:
            out = {single(0), single(1), single(2), 255};
            return true;
        case 4:
            out = {single(0), single(1), single(2), single(3)};
            return true;
        case 6:
            out = {pair(0), pair(2), pair(4), 255};
            return true;
        case 8:
            out = {pair(0), pair(2), pair(4), pair(6)};
            return true;
        default:
            return false;
        }
    }
    std::string word = lower(text);
    // No colour name in the list below starts with "rgb", so a malformed function can be refused
    // here without trying the names.
    if (word.rfind("rgb", 0) == 0) {
        size_t open = word.find('(');
        size_t close = word.rfind(')');
        // The last ')' must be the final character, which refuses both a missing parenthesis and
        // text after it.
        if (open == std::string::npos || close != word.size() - 1) return false;
        std::string_view name = std::string_view(word).substr(0, open);
        if (name != "rgb" && name != "rgba") return false;
        std::vector<std::string_view> parts;
        std::string_view inner = std::string_view(word).substr(open + 1, close - open - 1);
        size_t at = 0;
        // Empty pieces are kept, so "rgb(1,,2)" has three parts and then fails in parse_dimension
        // on the empty one.
        while (true) {
            size_t comma = inner.find(',', at);
            parts.push_back(trim(inner.substr(at, comma == std::string_view::npos ? comma : comma - at)));
            if (comma == std::string_view::npos) break;
            at = comma + 1;
        }
        if (parts.size() != (name == "rgba" ? 4u : 3u)) return false;
        // Alpha starts at 255, so rgb() with its three parts comes out opaque.
        std::array<float, 4> channels{0, 0, 0, 255};
        for (size_t i = 0; i < parts.size(); ++i) {
            float value = 0;
            Unit unit = Unit::none;
            if (!parse_dimension(parts[i], value, unit) || (unit != Unit::none && unit != Unit::percent))
                return false;
            // 50% gives 127.5 and ends as 128. For alpha "0.5" also ends as 128 and "1.0" as 255,
            // but a plain "1" stays 1 of 255, almost transparent.
            if (unit == Unit::percent) value = value * 255.0f / 100.0f;
            // An alpha written with a decimal point is a fraction (CSS), otherwise 0–255 (RCSS).
            else if (i == 3 && parts[i].find('.') != std::string_view::npos)
                value *= 255.0f;
            channels[i] = value;
        }
        out = {clamp_channel(channels[0]), clamp_channel(channels[1]), clamp_channel(channels[2]),
               clamp_channel(channels[3])};
        return true;
    }
    static const std::array<std::pair<std::string_view, Colour>, 11> names = {{
        {"transparent", {0, 0, 0, 0}},
        {"black", {0, 0, 0, 255}},
        {"white", {255, 255, 255, 255}},
        {"red", {255, 0, 0, 255}},
        {"green", {0, 128, 0, 255}},
        {"blue", {0, 0, 255, 255}},
        {"yellow", {255, 255, 0, 255}},
        {"gray", {128, 128, 128, 255}},
        {"grey", {128, 128, 128, 255}},
        {"silver", {192, 192, 192, 255}},
        {"orange", {255, 165, 0, 255}},
    }};
    // `word` is already lower case, so names match in any case.
    for (const auto& [n, c] : names)
        if (n == word) {
            out = c;
            return true;
        }
    return false;
}

// Single properties are tried before shorthands. The result tells an unknown name from a bad
// value, and `out` only ever grows, with later declarations after earlier ones.
DeclarationResult parse_declaration(std::string_view name_text, std::string_view value,
                                    std::vector<Declaration>& out) {
    std::string name = lower(trim(name_text));
    value = trim(value);
    if (const PropertyInfo* info = find_property(name)) {
        PropertyValue parsed;
        if (value.empty() || !parse_value(*info, value, parsed)) return DeclarationResult::invalid_value;
        out.push_back({info->id, std::move(parsed)});
        return DeclarationResult::ok;
    }
    // Shorthands expand into a list of their own first, so `out` stays untouched when one fails.
    std::vector<Declaration> expanded;
    bool known = false;
    bool ok = parse_shorthand(name, value, expanded, known);
    // Has to be tested before `ok`, because parse_shorthand returns false for unknown names too.
    if (!known) return DeclarationResult::unknown_property;
    if (!ok) return DeclarationResult::invalid_value;
    for (Declaration& d : expanded) out.push_back(std::move(d));
    return DeclarationResult::ok;
}

} // namespace zanth::doc
