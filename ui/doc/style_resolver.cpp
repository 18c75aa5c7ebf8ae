/*
 * Turns the rules that match one element into its computed values. compute starts from the
 * defaults, collects matching rules from both sheets, sorts them by rank and writes their
 * declarations into an array with one slot per property, where a later write replaces an earlier
 * one. apply_declarations then converts the slots that are filled. These point into the sheets'
 * blocks and the inline cache, so neither may be cleared between the two steps. The match list and
 * the cache are shared by all calls, so one resolver can't serve two threads at once.
 */
#include "ui/doc/style_resolver.h"

#include "ui/doc/context.h"
#include "ui/doc/document.h"

#include <algorithm>
#include <cmath>

namespace zanth::doc {

namespace {

// Font sizes are kept within what the glyph atlas can hold.
constexpr float max_font_size = 512.0f;

// A keyword of any value becomes automatic, and a number without a unit counts as pixels.
// Percentages stay percentages, as their base isn't known here. With an em_base of 16 and a
// dp_ratio of 2, 1.5em gives 24 px and 10dp gives 20 px.
Length to_length(const PropertyValue& v, float em_base, float dp_ratio) {
    if (v.kind == PropertyValue::Kind::keyword) return Length::automatic();
    switch (v.unit) {
    case Unit::dp:
        return Length::px(v.number * dp_ratio);
    case Unit::em:
        return Length::px(v.number * em_base);
    case Unit::percent:
        return Length::percent(v.number);
    case Unit::none:
    case Unit::px:
        break;
    }
    return Length::px(v.number);
}

template <class E> E keyword(const PropertyValue& v) {
    return static_cast<E>(v.keyword);
}

} // namespace

SheetStyleResolver::SheetStyleResolver(std::shared_ptr<const StyleSheet> defaults,
                                       StyleDiagnostics diagnostics)
    : defaults_(std::move(defaults)), diagnostics_(std::move(diagnostics)) {}

// The element must have a style attribute, as the pointer is dereferenced at once. Elements with
// the same text share one entry, so a bad declaration is reported on the first parse only, under
// that element's tag and id. The returned reference survives later insertions, because an
// unordered_map doesn't move its elements on a rehash.
const std::vector<Declaration>& SheetStyleResolver::inline_declarations(const Element& element) {
    const std::string& text = *element.attribute("style");
    auto it = inline_cache_.find(text);
    if (it != inline_cache_.end()) return it->second;
    std::vector<Declaration> declarations;
    std::string place =
        "style attribute of <" + element.tag() + (element.id().empty() ? "" : " id=" + element.id()) + ">";
    parse_declaration_block(text, declarations,
                            [&](DeclarationResult result, std::string_view name, std::string_view value) {
                                report_declaration(diagnostics_, place, result, name, value);
                            });
    return inline_cache_.emplace(text, std::move(declarations)).first->second;
}

void SheetStyleResolver::compute(const Element& element, const ComputedValues* parent, ComputedValues& out) {
    compute_default_values(element, parent, out);
    // Text nodes and the root keep the values set above; no rule or style attribute is applied to
    // them.
    if (element.is_text() || element.tag() == "#root") return;
    matches_.clear();
    const Document* document = element.owner_document();
    const StyleSheet* sheets[2] = {defaults_.get(), document ? document->style_sheet() : nullptr};
    for (std::uint64_t level = 0; level < 2; ++level) {
        if (!sheets[level]) continue;
        sheets[level]->for_each_candidate(element, [&](const StyleRule& rule) {
            if (!rule.selector.matches(element)) return;
            // One integer compares level, then specificity, then order: a document rule of
            // specificity 1 beats a default rule of specificity 100. This needs a specificity
            // below 2^24, as a larger one would spill into the level bits.
            std::uint64_t rank = (level << 56) |
                                 (static_cast<std::uint64_t>(rule.selector.specificity) << 32) |
                                 static_cast<std::uint32_t>(rule.order);
            matches_.push_back({rank, &sheets[level]->block(rule.block)});
        });
    }
    // Ascending, so the strongest rule writes last. Rules of one sheet differ in order, so an
    // unstable sort can't mix up ties.
    std::sort(matches_.begin(), matches_.end(),
              [](const Match& a, const Match& b) { return a.rank < b.rank; });
    std::array<const PropertyValue*, property_count> winners{};
    for (const Match& match : matches_)
        for (const Declaration& d : *match.declarations) winners[static_cast<size_t>(d.id)] = &d.value;
    // Inline declarations have no rank: being written after the sorted rules makes them win over
    // both sheets.
    if (element.has_attribute("style"))
        for (const Declaration& d : inline_declarations(element))
            winners[static_cast<size_t>(d.id)] = &d.value;
    apply_declarations(winners, parent, element.context().dp_ratio(), out);
}

void apply_declarations(const std::array<const PropertyValue*, property_count>& winners,
                        const ComputedValues* parent, float dp_ratio, ComputedValues& out) {
    auto get = [&](PropertyId id) { return winners[static_cast<size_t>(id)]; };
    // The font size comes first because the em of the other properties depends on it. Its own em
    // and percentages refer to the parent's size, or without a parent to the size already in
    // `out`: 1.25em under a parent of 15 gives 18.75, rounded to 19.
    if (const PropertyValue* v = get(PropertyId::font_size)) {
        float base = parent ? parent->font_size : out.font_size;
        Length length = to_length(*v, base, dp_ratio);
        float size = length.unit == Length::Unit::percent ? base * length.value / 100.0f : length.value;
        // Whole pixels, so that a window resized through many heights makes a bounded
        // number of glyph sizes.
        out.font_size = std::clamp(std::round(size), 0.0f, max_font_size);
    }
    const float em = out.font_size;
    auto length = [&](PropertyId id, Length& target) {
        if (const PropertyValue* v = get(id)) target = to_length(*v, em, dp_ratio);
    };
    auto pixels = [&](PropertyId id, float& target) {
        if (const PropertyValue* v = get(id)) target = to_length(*v, em, dp_ratio).resolve(0);
    };
    auto number = [&](PropertyId id, float& target) {
        if (const PropertyValue* v = get(id)) target = v->number;
    };
    auto colour = [&](PropertyId id, Colour& target) {
        if (const PropertyValue* v = get(id)) target = v->colour;
    };
    using P = PropertyId;
    if (const PropertyValue* v = get(P::display)) out.display = keyword<Display>(*v);
    if (const PropertyValue* v = get(P::position)) out.position = keyword<Position>(*v);
    // Relies on PropertyId listing each group as top, right, bottom, left: at side 2, margin_top
    // becomes margin_bottom and fills margin[2]. Reordering the enumeration would send values to
    // the wrong side.
    for (int side = 0; side < 4; ++side) {
        auto at = [side](P first) { return static_cast<P>(static_cast<int>(first) + side); };
        size_t s = static_cast<size_t>(side);
        length(at(P::top), out.offsets[s]);
        length(at(P::margin_top), out.margin[s]);
        length(at(P::padding_top), out.padding[s]);
        pixels(at(P::border_top_width), out.border_width[s]);
        colour(at(P::border_top_color), out.border_colour[s]);
    }
    length(P::width, out.width);
    length(P::height, out.height);
    length(P::min_width, out.min_width);
    length(P::min_height, out.min_height);
    length(P::max_width, out.max_width);
    length(P::max_height, out.max_height);
    pixels(P::border_radius, out.border_radius);
    colour(P::background_color, out.background_colour);
    colour(P::color, out.colour);
    if (const PropertyValue* v = get(P::opacity)) out.opacity = std::clamp(v->number, 0.0f, 1.0f);
    if (const PropertyValue* v = get(P::font_family)) out.font_family = v->text;
    if (const PropertyValue* v = get(P::font_weight)) out.font_weight = static_cast<int>(v->number);
    if (const PropertyValue* v = get(P::font_style)) out.font_style = keyword<FontStyle>(*v);
    if (const PropertyValue* v = get(P::text_align)) out.text_align = keyword<TextAlign>(*v);
    if (const PropertyValue* v = get(P::white_space)) out.white_space = keyword<WhiteSpace>(*v);
    // A bare number is kept as a factor, while a length becomes pixels now: with a font size of
    // 20, 1.5 stays 1.5 with the flag set, but 150% or 1.5em stores 30 with it cleared.
    if (const PropertyValue* v = get(P::line_height)) {
        if (v->kind == PropertyValue::Kind::number) {
            out.line_height = v->number;
            out.line_height_is_factor = true;
        } else {
            Length l = to_length(*v, em, dp_ratio);
            out.line_height = l.unit == Length::Unit::percent ? em * l.value / 100.0f : l.value;
            out.line_height_is_factor = false;
        }
    }
    if (const PropertyValue* v = get(P::overflow_x)) out.overflow_x = keyword<Overflow>(*v);
    if (const PropertyValue* v = get(P::overflow_y)) out.overflow_y = keyword<Overflow>(*v);
    pixels(P::row_gap, out.row_gap);
    pixels(P::column_gap, out.column_gap);
    if (const PropertyValue* v = get(P::flex_direction)) out.flex_direction = keyword<FlexDirection>(*v);
    number(P::flex_grow, out.flex_grow);
    number(P::flex_shrink, out.flex_shrink);
    if (const PropertyValue* v = get(P::justify_content)) out.justify_content = keyword<JustifyContent>(*v);
    if (const PropertyValue* v = get(P::align_items)) out.align_items = keyword<AlignItems>(*v);
    if (const PropertyValue* v = get(P::visibility)) out.visibility = keyword<Visibility>(*v);
    if (const PropertyValue* v = get(P::focus)) out.focus = keyword<FocusProperty>(*v);
    if (const PropertyValue* v = get(P::tab_index)) out.tab_index = keyword<TabIndex>(*v);
    if (const PropertyValue* v = get(P::cursor)) out.cursor = v->text;
    if (const PropertyValue* v = get(P::nav_left)) out.nav_left = keyword<Nav>(*v);
    if (const PropertyValue* v = get(P::nav_right)) out.nav_right = keyword<Nav>(*v);
}

} // namespace zanth::doc
