// The values elements take when no style sheet says otherwise, and the engine's default sheet.
#include "ui/doc/computed_values.h"
#include "ui/doc/element.h"
#include "ui/doc/style_resolver.h"

#include <array>
#include <string_view>

namespace zanth::doc {

namespace {

// A tag in none of these lists keeps the display value that ComputedValues starts with.
constexpr std::array<std::string_view, 10> block_tags = {"#root", "body",   "div",   "p",           "tabset",
                                                         "tabs",  "panels", "panel", "slidertrack", "option"};
constexpr std::array<std::string_view, 6> inline_block_tags = {"button", "input", "select",
                                                               "tab",    "img",   "sliderbar"};
// These tags are also in inline_block_tags; the two lists are looked up separately, so a new
// control may need an entry in both.
constexpr std::array<std::string_view, 4> tab_stop_tags = {"button", "input", "select", "tab"};

template <size_t N> bool listed(const std::array<std::string_view, N>& tags, const std::string& tag) {
    for (std::string_view t : tags)
        if (tag == t) return true;
    return false;
}

} // namespace

// Starts from a clean ComputedValues, so nothing from an earlier use of `out` survives, then
// copies the inherited properties. `parent` is null for an element with nothing to inherit from,
// and `out` must not be the parent's own values, because the reset comes first.
void compute_default_values(const Element& element, const ComputedValues* parent, ComputedValues& out) {
    out = ComputedValues();
    if (parent) {
        out.visibility = parent->visibility;
        out.focus = parent->focus;
        out.cursor = parent->cursor;
        out.colour = parent->colour;
        out.font_family = parent->font_family;
        out.font_size = parent->font_size;
        out.font_weight = parent->font_weight;
        out.font_style = parent->font_style;
        out.text_align = parent->text_align;
        out.white_space = parent->white_space;
        out.line_height = parent->line_height;
        // Goes together with line_height: without the flag a factor such as 1.2 would be taken for
        // a length.
        out.line_height_is_factor = parent->line_height_is_factor;
    }
    const std::string& tag = element.tag();
    // Display isn't inherited, so this hides the "#for" element through its own value.
    if (tag == "#for") {
        out.display = Display::none;
    } else if (listed(block_tags, tag)) {
        out.display = Display::block;
    } else if (listed(inline_block_tags, tag)) {
        out.display = Display::inline_block;
    }
    if (listed(tab_stop_tags, tag)) out.tab_index = TabIndex::automatic;
}

} // namespace zanth::doc

namespace zanth::doc {

// The view points at a string literal and stays valid for the whole run. option:checked and
// option:hover both get specificity 0x000101 from parse_selector, so specificity doesn't separate
// them and their order in the text matters.
std::string_view default_style_sheet_text() {
    return R"(
input[type=range] { width: 120dp; height: 16dp; }
slidertrack { background-color: #ffffff30; }
sliderbar { background-color: #ffffffc0; }
input[type=checkbox] { width: 16dp; height: 16dp; border: 1dp #ffffffa0; }
select { padding: 2dp 4dp; border: 1dp #ffffff60; }
/* A press on an option leaves the focus on its select, so keys still step it. */
option { padding: 2dp 4dp; background-color: #303030; focus: none; }
option:checked { background-color: #404858; }
option:hover { background-color: #505050; }
)";
}

} // namespace zanth::doc
