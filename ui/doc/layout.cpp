/*
 * Turns computed styles into the boxes and positions of elements. A run goes through the visible
 * documents; each element gets its width first, then its content is laid out by kind (select,
 * range, image, flex or flow), and the content's height comes back to settle its own. An element's
 * box is stored before its parent places it, and positions are relative to the parent's border
 * box. Absolutely positioned elements are queued on the way and laid out at the end, when the
 * boxes they refer to are known. Intrinsic widths are measured separately and serve elements that
 * shrink to their content.
 */
#include "ui/doc/layout.h"

#include "ui/doc/context.h"
#include "ui/doc/controls.h"
#include "ui/doc/document.h"
#include "ui/doc/engine.h"
#include "ui/doc/text_layout.h"

#include <algorithm>
#include <limits>

namespace zanth::doc {

namespace {

constexpr float unbounded = std::numeric_limits<float>::max();

// The minimum is applied last and so wins over the maximum: a value of 50 with a maximum of 100
// and a minimum of 120 gives 120.
float clamp_size(float value, const Length& min, const Length& max, float base) {
    float high = max.is_auto() ? unbounded : max.resolve(base);
    return std::max(std::min(value, high), min.resolve(base));
}

} // namespace

Layout::Layout(Context& context, FontEngine& fonts)
    : context_(context), fonts_(fonts), dp_ratio_(context.dp_ratio()) {}

// The four lengths run top, right, bottom, left. Vertical margins and padding resolve against the
// containing width as well, so edges can be worked out before any height is known.
Box Layout::edges_of(const ComputedValues& v, float containing_width) const {
    Box box;
    auto side = [&](const LengthEdges& lengths, Edges& out) {
        out.top = lengths[0].resolve(containing_width);
        out.right = lengths[1].resolve(containing_width);
        out.bottom = lengths[2].resolve(containing_width);
        out.left = lengths[3].resolve(containing_width);
    };
    side(v.margin, box.margin);
    side(v.padding, box.padding);
    box.border = {v.border_width[0], v.border_width[1], v.border_width[2], v.border_width[3]};
    return box;
}

// The key joins the four font properties with newlines. A null result is cached like any other, so
// callers must check for it.
FontInstance* Layout::font_of(const ComputedValues& v) {
    std::string key = v.font_family + '\n' + std::to_string(v.font_weight) + '\n' +
                      std::to_string(static_cast<int>(v.font_style)) + '\n' + std::to_string(v.font_size);
    auto it = font_cache_.find(key);
    if (it != font_cache_.end()) return it->second;
    FontInstance* font = fonts_.instance(v.font_family, v.font_weight, v.font_style, v.font_size);
    font_cache_.emplace(std::move(key), font);
    return font;
}

float Layout::space_width(FontInstance& font) {
    auto it = space_cache_.find(&font);
    if (it != space_cache_.end()) return it->second;
    float width = fonts_.measure(font, " ");
    space_cache_.emplace(&font, width);
    return width;
}

// Stores the position and keeps the box, so layout_element must have run first. With relative
// positioning left wins over right and top over bottom: left 10 with right 5 moves the element 10
// to the right. Siblings are not affected, since callers advance by the box and not by the moved
// position.
void Layout::place(Element& element, Vec2 position, float containing_width) {
    const ComputedValues& v = element.computed();
    if (v.position == Position::relative) {
        const LengthEdges& o = v.offsets;
        if (!o[3].is_auto())
            position.x += o[3].resolve(containing_width);
        else if (!o[1].is_auto())
            position.x -= o[1].resolve(containing_width);
        if (!o[0].is_auto())
            position.y += o[0].resolve(containing_width);
        else if (!o[2].is_auto())
            position.y -= o[2].resolve(containing_width);
    }
    element.set_box(position, element.box());
}

// More than a test: an absolute element is also queued for layout_absolutes. Code that merely
// measures must check the styles itself, as content_intrinsic does, or it would queue elements.
bool Layout::out_of_flow(Element& element) {
    const ComputedValues& v = element.computed();
    if (v.position == Position::absolute && v.display != Display::none) absolutes_.push_back(&element);
    return v.display == Display::none || v.position == Position::absolute;
}

// Empties the whole subtree, so that hidden content keeps no box or glyphs from an earlier layout.
void Layout::clear_boxes(Element& element) {
    element.set_box({0, 0}, Box());
    element.clear_text_layout();
    for (int i = 0; i < element.child_count(true); ++i) clear_boxes(*element.child(i));
}

void Layout::run() {
    // Open selects add themselves again while they are laid out below.
    context_.clear_overlays();
    Size2i dimensions = context_.dimensions();
    float width = static_cast<float>(std::max(0, dimensions.width));
    float height = static_cast<float>(std::max(0, dimensions.height));
    Element& root = context_.root();
    Box root_box;
    root_box.content = {width, height};
    // The root gets its box first, because absolute elements without a positioned ancestor are
    // resolved against it.
    root.set_box({0, 0}, root_box);
    for (int i = 0; i < context_.document_count(); ++i) {
        Document* document = context_.document(i);
        if (!document->is_shown() || !document->is_visible()) continue;
        // The height is left open, so the document grows with its content unless its style gives
        // one.
        layout_element(*document, {width, height}, std::nullopt, std::nullopt, Sizing::fill);
        place(*document, {document->box().margin.left, document->box().margin.top}, width);
    }
    layout_absolutes();
}

// Forced sizes are content sizes and skip the minimum and maximum. The box is stored with the
// element's previous position; the caller sets the new one afterwards, since it often needs the
// margins and size found here.
void Layout::layout_element(Element& element, const Containing& containing, std::optional<float> forced_width,
                            std::optional<float> forced_height, Sizing sizing) {
    // Testing for equality logs the warning once. From that count on, calls return at once and
    // leave the element's box as it was. An element laid out twice counts twice.
    if (++layouts_ == max_layouts)
        context_.log(LogType::warning, "layout stopped after " + std::to_string(max_layouts) +
                                           " boxes; the document nests too deeply to lay out");
    if (layouts_ >= max_layouts) return;
    const ComputedValues& v = element.computed();
    Box box = edges_of(v, containing.width);
    const float edges_x = box.padding.horizontal() + box.border.horizontal();
    const float available = std::max(0.0f, containing.width - box.margin.horizontal() - edges_x);
    float width;
    if (forced_width) {
        width = *forced_width;
    } else {
        if (!v.width.is_auto())
            width = v.width.resolve(containing.width);
        else if (sizing == Sizing::fill)
            width = available;
        else {
            // Shrink to fit: with a minimum of 40 and a maximum of 300, an available width of 200
            // gives 200, 20 gives 40 and 500 gives 300.
            Intrinsic in = content_intrinsic(element);
            width = std::min(std::max(in.min, available), in.max);
        }
        width = clamp_size(width, v.min_width, v.max_width, containing.width);
        // A block of definite width between two auto margins is centred.
        if (sizing == Sizing::fill && !v.width.is_auto()) {
            // The room left for both margins: 800 containing, 600 wide and 20 of edges leave 180,
            // so 90 on each side. If the left margin alone is auto and the right one is 30, the
            // left gets 150. Too little room gives 0, not a negative margin.
            float rest = containing.width - width - edges_x;
            bool auto_left = v.margin[3].is_auto();
            bool auto_right = v.margin[1].is_auto();
            if (auto_left && auto_right) {
                box.margin.left = box.margin.right = std::max(0.0f, rest / 2);
            } else if (auto_left) {
                box.margin.left = std::max(0.0f, rest - box.margin.right);
            }
        }
    }
    width = std::max(0.0f, width);

    std::optional<float> height = forced_height;
    // A height that is not in pixels needs a containing height to refer to; without one it is
    // treated as auto and the content decides.
    if (!height && !v.height.is_auto() && (v.height.unit == Length::Unit::px || containing.height))
        height = clamp_size(v.height.resolve(containing.height.value_or(0)), v.min_height, v.max_height,
                            containing.height.value_or(0));

    // Results of an earlier layout of this element are dropped before its content writes new ones.
    baselines_.erase(&element);
    element.clear_text_layout();
    float content_height;
    const bool bar_allowed = v.overflow_y == Overflow::automatic || v.overflow_y == Overflow::scroll;
    if (bar_allowed || v.overflow_y == Overflow::hidden || v.overflow_x != Overflow::visible) {
        // The client height that decides whether a bar is needed: the height, or the limit.
        std::optional<float> client = height;
        if (!client && !v.max_height.is_auto() &&
            (v.max_height.unit == Length::Unit::px || containing.height))
            client = v.max_height.resolve(containing.height.value_or(0));
        float bar = scrollbar_width(dp_ratio_);
        // With overflow scroll the bar's width is set aside from the start, so the content does
        // not reflow when it grows.
        bool shown = v.overflow_y == Overflow::scroll;
        content_height = layout_content(element, box, shown ? std::max(0.0f, width - bar) : width, height);
        // Automatic overflow tries the full width first. If a client height of 200 gets content of
        // 260, a width of 300 with a bar of 12 is laid out again at 288. The 0.01 keeps rounding
        // errors from calling up a bar.
        if (bar_allowed && !shown && client && content_height > *client + 0.01f) {
            shown = true;
            content_height = layout_content(element, box, std::max(0.0f, width - bar), height);
        }
        float visible_height = height.value_or(
            clamp_size(content_height, v.min_height, v.max_height, containing.height.value_or(0)));
        element.set_scroll_size({width + box.padding.horizontal(), content_height + box.padding.vertical()});
        // Space may be reserved for overflow scroll, but the bar is reported only when the content
        // is taller than what is visible.
        element.set_vertical_scrollbar(shown && content_height > visible_height + 0.01f);
        box.content = {width, visible_height};
        element.set_box(element.position(), box);
        // Set again after the new scroll size and box are stored, so that the setter works with
        // the new extents.
        element.set_scroll_offset(element.scroll_offset());
        return;
    }
    content_height = layout_content(element, box, width, height);
    element.set_vertical_scrollbar(false);
    float final_height = height.value_or(
        clamp_size(content_height, v.min_height, v.max_height, containing.height.value_or(0)));
    box.content = {width, std::max(0.0f, final_height)};
    element.set_box(element.position(), box);
}

// Returns the height the content needs, which the caller may override or clamp. The width may be
// smaller than the element's own when a scrollbar takes part of it. Selects and ranges are tested
// first, so their display value does not choose their layout.
float Layout::layout_content(Element& element, const Box& box, float width, std::optional<float> height) {
    Vec2 inset = box.inset(BoxArea::content);
    if (auto* select = dynamic_cast<Select*>(&element)) return layout_select(*select, box, width, height);
    if (auto* range = dynamic_cast<InputRange*>(&element)) return layout_range(*range, inset, width, height);
    if (element.tag() == "img") {
        Size2i size = context_.engine().image_size(element.attribute_or("src", ""));
        // The height follows the image's proportions: a 400 by 300 image laid out 200 wide is 150
        // high. An image without a width gets 0, which also avoids dividing by zero.
        return size.width > 0 ? width * static_cast<float>(size.height) / static_cast<float>(size.width) : 0;
    }
    if (element.computed().display == Display::flex) return layout_flex(element, inset, width, height);
    return layout_flow(element, inset, width, height);
}

// Stacks blocks downwards and gathers neighbouring text and inline elements into runs that are
// laid out together. Vertical margins add up and do not collapse: a bottom margin of 10 followed
// by a top margin of 20 leaves 30.
float Layout::layout_flow(Element& element, Vec2 inset, float width, std::optional<float> height) {
    float y = 0;
    std::vector<Element*> run;
    auto flush = [&] {
        if (run.empty()) return;
        y += layout_inline_run(element, run, {inset.x, inset.y + y}, width);
        run.clear();
    };
    for (int i = 0; i < element.child_count(true); ++i) {
        Element* child = element.child(i);
        if (child->is_text()) {
            run.push_back(child);
            continue;
        }
        // Skipped without a flush, so the text before and after such an element stays in one run.
        if (out_of_flow(*child)) continue;
        const ComputedValues& cv = child->computed();
        if (cv.display == Display::inline_flow || cv.display == Display::inline_block) {
            run.push_back(child);
            continue;
        }
        // The pending run has to add its height before this block takes its position.
        flush();
        layout_element(*child, {width, height}, std::nullopt, std::nullopt, Sizing::fill);
        const Box& b = child->box();
        Vec2 position{inset.x + b.margin.left, inset.y + y + b.margin.top};
        place(*child, position, width);
        // The child's baseline counts from its own border box, so its position is added. A later
        // block with a baseline replaces an earlier one, so the last such block decides.
        if (auto it = baselines_.find(child); it != baselines_.end())
            baselines_[&element] = position.y + it->second;
        y += b.size(BoxArea::margin).y;
    }
    flush();
    return y;
}

std::string Layout::select_label(Select& select) const {
    std::string label;
    // A negative selection falls back to the first option, so a select without a choice still
    // shows a label.
    Element* chosen = select.option(std::max(0, select.selection()));
    struct Gather {
        static void text(const Element& e, std::string& out) {
            for (int i = 0; i < e.child_count(); ++i) {
                const Element* c = e.child(i);
                if (c->is_text())
                    out += c->text();
                else if (c->is_visible())
                    text(*c, out);
            }
        }
    };
    if (chosen) Gather::text(*chosen, label);
    // Surrounding whitespace is trimmed; a label of nothing else finds no first character and
    // becomes empty.
    size_t a = label.find_first_not_of(" \t\r\n");
    size_t b = label.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : label.substr(a, b - a + 1);
}

// Shapes the chosen label on one line and, when the select is open, lays its options out below it.
// It returns the line height, not the given height, which the caller applies itself.
float Layout::layout_select(Select& select, const Box& box, float width, std::optional<float> height) {
    const ComputedValues& v = select.computed();
    Vec2 inset = box.inset(BoxArea::content);
    float line = v.line_height_px();
    if (FontInstance* font = font_of(v)) {
        // Centres the face's line in the line height: with a line of 20, ascent 12 and descent 4,
        // the baseline lies at 2 + 12 = 14.
        float baseline = (line - font->ascent() - font->descent()) / 2 + font->ascent();
        shaped_.clear();
        fonts_.shape(*font, select_label(select), shaped_);
        TextLayout& text = select.writable_text_layout();
        for (const ShapedGlyph& g : shaped_)
            text.glyphs.push_back({g.glyph, {inset.x + g.x, inset.y + baseline}});
        baselines_[&select] = inset.y + baseline;
    }
    float content_height = height.value_or(line);
    if (!select.is_open()) {
        for (int i = 0; i < select.option_count(); ++i) clear_boxes(*select.option(i));
        return line;
    }
    float border_width = width + box.padding.horizontal() + box.border.horizontal();
    // The list starts at the bottom of the border box. This is summed by hand because the select's
    // own content size is stored only after this call returns.
    float y = content_height + box.padding.vertical() + box.border.vertical();
    for (int i = 0; i < select.option_count(); ++i) {
        Element* option = select.option(i);
        if (!option->is_visible()) continue;
        Box edges = edges_of(option->computed(), border_width);
        // Forcing this width makes the option's margin box as wide as the select's border box.
        float option_width = std::max(0.0f, border_width - edges.margin.horizontal() -
                                                edges.padding.horizontal() - edges.border.horizontal());
        layout_element(*option, {border_width, std::nullopt}, option_width, std::nullopt, Sizing::fill);
        place(*option, {option->box().margin.left, y + option->box().margin.top}, border_width);
        y += option->box().size(BoxArea::margin).y;
    }
    context_.add_overlay(select);
    return line;
}

// Lays the track over the whole content box and the bar over the part of the track that matches
// the value. Without a given height the content height is 0, and without both children nothing is
// laid out.
float Layout::layout_range(InputRange& range, Vec2 inset, float width, std::optional<float> height) {
    float content_height = height.value_or(0);
    Element* track = nullptr;
    Element* bar = nullptr;
    for (int i = 0; i < range.child_count(true); ++i) {
        Element* c = range.child(i);
        if (c->tag() == "slidertrack") track = c;
        if (c->tag() == "sliderbar") bar = c;
    }
    if (!track || !bar) return content_height;
    Box t = edges_of(track->computed(), width);
    layout_element(
        *track, {width, content_height},
        std::max(0.0f, width - t.margin.horizontal() - t.padding.horizontal() - t.border.horizontal()),
        std::max(0.0f, content_height - t.margin.vertical() - t.padding.vertical() - t.border.vertical()),
        Sizing::fill);
    place(*track, {inset.x + t.margin.left, inset.y + t.margin.top}, width);
    Vec2 track_content = track->box().content;
    // Read after the track is placed, so a relative offset of the track moves the bar too. The bar
    // is the track's sibling, so its position needs the track's origin added.
    Vec2 origin = track->position();
    Vec2 track_inset = track->box().inset(BoxArea::content);
    origin.x += track_inset.x;
    origin.y += track_inset.y;
    double low = range.minimum();
    double high = range.maximum();
    // With limits 0 and 200, a value of 50 gives 0.25, so the bar's margin box covers 25 of a
    // track 100 wide. Equal or reversed limits give 0 instead of a division by zero.
    float fraction =
        high > low ? static_cast<float>(std::clamp((range.number() - low) / (high - low), 0.0, 1.0)) : 0;
    Box b = edges_of(bar->computed(), track_content.x);
    layout_element(
        *bar, {track_content.x, track_content.y},
        std::max(0.0f, fraction * track_content.x - b.margin.horizontal() - b.padding.horizontal() -
                           b.border.horizontal()),
        std::max(0.0f, track_content.y - b.margin.vertical() - b.padding.vertical() - b.border.vertical()),
        Sizing::fill);
    place(*bar, {origin.x + b.margin.left, origin.y + b.margin.top}, track_content.x);
    return content_height;
}

void Layout::layout_absolutes() {
    // The loop uses an index and reads the size each time because layout_element can queue nested
    // absolute elements. Those land behind their ancestor, whose box is final by the time they are
    // reached.
    for (size_t i = 0; i < absolutes_.size(); ++i) {
        Element& element = *absolutes_[i];
        Element* parent = element.parent();
        Element* block = parent;
        // Climbs to the nearest ancestor that is not statically positioned, or stops at the root.
        while (block && block->parent() && block->computed().position == Position::static_flow)
            block = block->parent();
        if (!block) continue;
        Vec2 origin = block->absolute_offset(BoxArea::padding);
        Vec2 size = block->box().size(BoxArea::padding);
        const ComputedValues& v = element.computed();
        Box edges = edges_of(v, size.x);
        const LengthEdges& o = v.offsets;
        std::optional<float> forced_width, forced_height;
        // Two offsets with an auto width stretch the element: in a block 400 wide, left 10 and
        // right 30 leave 360, less its own edges. One offset alone lets it shrink to its content.
        if (v.width.is_auto() && !o[1].is_auto() && !o[3].is_auto())
            forced_width = std::max(0.0f, size.x - o[1].resolve(size.x) - o[3].resolve(size.x) -
                                              edges.margin.horizontal() - edges.padding.horizontal() -
                                              edges.border.horizontal());
        if (v.height.is_auto() && !o[0].is_auto() && !o[2].is_auto())
            forced_height = std::max(0.0f, size.y - o[0].resolve(size.y) - o[2].resolve(size.y) -
                                               edges.margin.vertical() - edges.padding.vertical() -
                                               edges.border.vertical());
        layout_element(element, {size.x, size.y}, forced_width, forced_height, Sizing::shrink);
        const Box& box = element.box();
        Vec2 border = box.size(BoxArea::border);
        Vec2 parent_origin = parent->absolute_offset(BoxArea::border);
        Vec2 parent_content = parent->absolute_offset(BoxArea::content);
        // One axis: from the start offset, else from the end offset, else where the flow
        // would have put it (the parent's content box).
        auto axis = [](const Length& start, const Length& end, float from, float extent, float outer,
                       float margin_start, float margin_end, float flow) {
            // The start offset wins when both are set. From the end: a block starting at 100 and
            // 400 long, with end offset 20, outer size 80 and end margin 5, gives 100 + 400 - 20 -
            // 80 - 5 = 395.
            if (!start.is_auto()) return from + start.resolve(extent) + margin_start;
            if (!end.is_auto()) return from + extent - end.resolve(extent) - outer - margin_end;
            return flow + margin_start;
        };
        float x =
            axis(o[3], o[1], origin.x, size.x, border.x, box.margin.left, box.margin.right, parent_content.x);
        float y =
            axis(o[0], o[2], origin.y, size.y, border.y, box.margin.top, box.margin.bottom, parent_content.y);
        // The sums above are in absolute coordinates, while a box position counts from the
        // parent's border box, and the parent need not be the block the offsets refer to.
        element.set_box({x - parent_origin.x, y - parent_origin.y}, box);
    }
    absolutes_.clear();
}

// The narrowest and the preferred width of the element's margin box, cached per element. No
// containing width is known here, so edges and limits that are not in pixels are ignored.
Layout::Intrinsic Layout::intrinsic(Element& element) {
    auto cached = intrinsic_cache_.find(&element);
    if (cached != intrinsic_cache_.end()) return cached->second;
    const ComputedValues& v = element.computed();
    Intrinsic result;
    // A pixel width fixes both values, and the content is not measured.
    if (v.width.unit == Length::Unit::px) {
        result.min = result.max = v.width.value;
    } else {
        result = content_intrinsic(element);
    }
    auto bound = [&](float value) {
        float high = v.max_width.unit == Length::Unit::px ? v.max_width.value : unbounded;
        float low = v.min_width.unit == Length::Unit::px ? v.min_width.value : 0;
        return std::max(std::min(value, high), low);
    };
    float edges = 0;
    // Sides 1 and 3 are right and left.
    for (size_t side : {size_t(1), size_t(3)}) {
        edges += v.border_width[side];
        if (v.padding[side].unit == Length::Unit::px) edges += v.padding[side].value;
        if (v.margin[side].unit == Length::Unit::px) edges += v.margin[side].value;
    }
    result = {bound(result.min) + edges, bound(result.max) + edges};
    intrinsic_cache_.emplace(&element, result);
    return result;
}

// Measures the content without its edges and stores no boxes, so it can run before the element's
// width is known.
Layout::Intrinsic Layout::content_intrinsic(Element& element) {
    const ComputedValues& v = element.computed();
    if (auto* select = dynamic_cast<Select*>(&element)) {
        FontInstance* font = font_of(v);
        float widest = 0;
        for (int i = 0; i < select->option_count(); ++i) {
            std::string label;
            for (int c = 0; c < select->option(i)->child_count(); ++c)
                if (select->option(i)->child(c)->is_text()) label += select->option(i)->child(c)->text();
            if (font) widest = std::max(widest, fonts_.measure(*font, label));
        }
        // The widest option decides, not the chosen one, so the select keeps its width when the
        // selection changes. The arrow's share is 12 at a font size of 16.
        float arrow = 0.75f * v.font_size;
        return {widest + arrow, widest + arrow};
    }
    if (dynamic_cast<InputRange*>(&element)) return {};
    if (element.tag() == "img") {
        float w = static_cast<float>(context_.engine().image_size(element.attribute_or("src", "")).width);
        return {w, w};
    }
    Intrinsic result;
    bool flex = v.display == Display::flex;
    bool row = flex && v.flex_direction == FlexDirection::row;
    int items = 0;
    std::vector<Element*> run;
    auto add = [&](Intrinsic in) {
        // Items of 50 to 80 and 30 to 120 give 80 to 200 side by side in a row, but 50 to 120 when
        // stacked.
        if (row) {
            result.min += in.min;
            result.max += in.max;
        } else {
            result.min = std::max(result.min, in.min);
            result.max = std::max(result.max, in.max);
        }
        ++items;
    };
    auto flush = [&] {
        if (run.empty()) return;
        Intrinsic in = run_intrinsic(element, run);
        // In a row, a run without width, such as one of blanks that measure 0, must not count as
        // an item, or it would add a gap.
        if (in.max > 0 || !row) add(in);
        run.clear();
    };
    for (int i = 0; i < element.child_count(true); ++i) {
        Element* child = element.child(i);
        if (!child->is_text()) {
            const ComputedValues& cv = child->computed();
            if (cv.display == Display::none || cv.position == Position::absolute) continue;
            // In a flex container each child element is an item of its own, while neighbouring
            // text forms one run.
            bool inline_level =
                !flex && (cv.display == Display::inline_flow || cv.display == Display::inline_block);
            if (!inline_level) {
                flush();
                add(intrinsic(*child));
                continue;
            }
        }
        run.push_back(child);
    }
    flush();
    // Gaps lie between items, so three items with a gap of 10 add 20.
    if (row && items > 1) {
        result.min += v.column_gap * static_cast<float>(items - 1);
        result.max += v.column_gap * static_cast<float>(items - 1);
    }
    return result;
}

} // namespace zanth::doc
