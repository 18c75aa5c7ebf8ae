// The property values the engine acts on and draws with, computed per element. Style
// sheets decide them through a StyleResolver; the built-in defaults hold without one.
#pragma once

#include "ui/doc/colour.h"

#include <array>
#include <string>

namespace zanth::doc {

class Element;

enum class Display { none, inline_flow, block, inline_block, flex };
enum class Visibility { visible, hidden };
enum class FocusProperty { none, automatic };
enum class TabIndex { none, automatic };
// Where Left or Right moves the focus from an element: nowhere, or to the nearest tab
// stop beside it on its line.
enum class Nav { none, automatic };
enum class Overflow { visible, hidden, automatic, scroll };
enum class Position { static_flow, relative, absolute };
enum class FontStyle { normal, italic };
enum class TextAlign { left, center, right };
enum class WhiteSpace { normal, nowrap };
enum class FlexDirection { row, column };
enum class JustifyContent { flex_start, flex_end, center, space_between, space_around };
enum class AlignItems { stretch, flex_start, flex_end, center };

// A length after computing: pixels, a percentage of the containing block, or auto (for
// max-width and max-height, auto means none).
struct Length {
    enum class Unit { px, percent, automatic };
    float value = 0;
    Unit unit = Unit::px;

    static Length px(float v) { return {v, Unit::px}; }
    static Length percent(float v) { return {v, Unit::percent}; }
    static Length automatic() { return {0, Unit::automatic}; }
    bool is_auto() const { return unit == Unit::automatic; }
    // Pixels against a base (the containing block's size); `fallback` for auto.
    float resolve(float base, float fallback = 0) const {
        return unit == Unit::px ? value : unit == Unit::percent ? value * base / 100.0f : fallback;
    }
};

// Edge order: top, right, bottom, left.
using LengthEdges = std::array<Length, 4>;

struct ComputedValues {
    Display display = Display::inline_flow;
    Visibility visibility = Visibility::visible;    // inherited
    FocusProperty focus = FocusProperty::automatic; // inherited
    TabIndex tab_index = TabIndex::none;
    Overflow overflow_x = Overflow::visible;
    Overflow overflow_y = Overflow::visible;
    std::string cursor; // inherited; empty for the default cursor
    Nav nav_left = Nav::none;
    Nav nav_right = Nav::none;

    Position position = Position::static_flow;
    LengthEdges offsets{Length::automatic(), Length::automatic(), Length::automatic(), Length::automatic()};
    Length width = Length::automatic();
    Length height = Length::automatic();
    Length min_width;
    Length min_height;
    Length max_width = Length::automatic();
    Length max_height = Length::automatic();
    LengthEdges margin{};
    LengthEdges padding{};
    std::array<float, 4> border_width{};
    std::array<Colour, 4> border_colour{};
    float border_radius = 0; // kept, drawn as square corners
    Colour background_colour;
    float opacity = 1;
    float row_gap = 0;
    float column_gap = 0;
    FlexDirection flex_direction = FlexDirection::row;
    float flex_grow = 0;
    float flex_shrink = 1;
    JustifyContent justify_content = JustifyContent::flex_start;
    AlignItems align_items = AlignItems::stretch;

    // Inherited text properties.
    Colour colour{255, 255, 255, 255};
    std::string font_family;
    float font_size = 16;
    int font_weight = 400;
    FontStyle font_style = FontStyle::normal;
    TextAlign text_align = TextAlign::left;
    WhiteSpace white_space = WhiteSpace::normal;
    float line_height = 1.2f; // a factor of the font size, or pixels
    bool line_height_is_factor = true;

    float line_height_px() const { return line_height_is_factor ? line_height * font_size : line_height; }
};

// Computes an element's values; the engine applies its own structural overrides after it
// (a hidden document, a false data-if, an inactive tab panel).
class StyleResolver {
public:
    virtual ~StyleResolver() = default;
    // `parent` is null for the context's root element.
    virtual void compute(const Element& element, const ComputedValues* parent, ComputedValues& out) = 0;
};

// The built-in defaults: inherited values from the parent, display and tab-index by tag.
void compute_default_values(const Element& element, const ComputedValues* parent, ComputedValues& out);

} // namespace zanth::doc
