// Flex containers: one row or one column of items, no wrapping; sizes from flex-basis
// (width or height, else the content), grown and shrunk by flex-grow and flex-shrink,
// spaced by justify-content and gaps, aligned by align-items.
#include "ui/doc/layout.h"

#include <algorithm>
#include <limits>

namespace zanth::doc {

namespace {

// A flex item is either one element or an anonymous run of text, told apart by a null element. The
// main sizes (base, main, min_main, max_main) measure the content box, so margin, border and
// padding are added through main_edges, while cross is already the outer size. The defaults let a
// text run shrink but not grow.
struct Item {
    Element* element = nullptr; // null for a run of text
    std::vector<Element*> run;  // the text of an anonymous item
    Box edges;
    float base = 0; // main size of the content box
    float main = 0;
    float min_main = 0;
    float max_main = std::numeric_limits<float>::max();
    float main_edges = 0; // margin, border and padding along the main axis
    float cross_edges = 0;
    float cross = 0; // outer cross size
    float grow = 0;
    float shrink = 1;
};

// Empty text counts as blank too, since the search then finds nothing.
bool blank(const Element& text) {
    return text.text().find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

// Works in passes whose order matters: gather items, find base sizes, grow or shrink them, measure
// the cross size at the final main size, stretch, then place. An item may be laid out several
// times on the way, and the last layout is the one that stands. Positions start from `inset`, and
// the result is the height of the content box.
float Layout::layout_flex(Element& container, Vec2 inset, float width, std::optional<float> height) {
    const ComputedValues& v = container.computed();
    const bool row = v.flex_direction == FlexDirection::row;
    const float gap = row ? v.column_gap : v.row_gap;
    std::vector<Item> items;
    for (int i = 0; i < container.child_count(true); ++i) {
        Element* child = container.child(i);
        if (child->is_text()) {
            // Neighbouring texts share one anonymous item. An out-of-flow child between two texts
            // adds no item, so it does not split the run.
            if (items.empty() || items.back().element) items.emplace_back();
            items.back().run.push_back(child);
            continue;
        }
        if (out_of_flow(*child)) continue;
        Item item;
        item.element = child;
        items.push_back(std::move(item));
    }
    // Runs of white space alone make no item.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const Item& item) {
                                   if (item.element) return false;
                                   bool empty = std::all_of(item.run.begin(), item.run.end(),
                                                            [](Element* e) { return blank(*e); });
                                   // The dropped texts get an empty box and no glyphs here,
                                   // because no later step visits them and they would keep what an
                                   // earlier pass wrote.
                                   if (empty)
                                       for (Element* e : item.run) {
                                           e->set_box({0, 0}, Box());
                                           e->clear_text_layout();
                                       }
                                   return empty;
                               }),
                items.end());
    // Past this point there is at least one item, which keeps the unsigned `items.size() - 1` from
    // wrapping and the division by the count valid.
    if (items.empty()) return height.value_or(0);

    const float main_space = row ? width : height.value_or(0);
    // A column of auto height has no main space to share out, so its items keep their base sizes
    // and the container takes their total.
    const bool main_definite = row || height.has_value();
    for (Item& item : items) {
        if (!item.element) {
            Intrinsic in = run_intrinsic(container, item.run);
            if (row) {
                item.base = in.max;
                item.min_main = in.min;
            } else {
                // A column needs the run's height, which is known once its lines are broken at the
                // container's width. The position used here is provisional; the placing loop lays
                // the run out again.
                item.base = layout_inline_run(container, item.run, inset, width);
            }
            item.cross = row ? 0 : width;
            continue;
        }
        const ComputedValues& cv = item.element->computed();
        item.edges = edges_of(cv, width);
        item.grow = cv.flex_grow;
        item.shrink = cv.flex_shrink;
        const Box& e = item.edges;
        if (row) {
            item.main_edges = e.margin.horizontal() + e.padding.horizontal() + e.border.horizontal();
            item.cross_edges = e.margin.vertical() + e.padding.vertical() + e.border.vertical();
            Intrinsic in = content_intrinsic(*item.element);
            item.base = cv.width.is_auto() ? in.max : cv.width.resolve(width);
            // With auto width the content's minimum is a floor beside min-width: a min-width of 10
            // and a longest word of 60 give 60. With a set width, min-width alone limits
            // shrinking.
            item.min_main = std::max(cv.min_width.resolve(width), cv.width.is_auto() ? in.min : 0.0f);
            if (!cv.max_width.is_auto()) item.max_main = cv.max_width.resolve(width);
        } else {
            item.main_edges = e.margin.vertical() + e.padding.vertical() + e.border.vertical();
            item.cross_edges = e.margin.horizontal() + e.padding.horizontal() + e.border.horizontal();
            std::optional<float> cross;
            if (v.align_items == AlignItems::stretch && cv.width.is_auto())
                cross = std::max(0.0f, width - item.cross_edges);
            // The base height in a column comes from a real layout, already at the stretched width
            // where that applies, since the width decides how text wraps.
            layout_element(*item.element, {width, height}, cross, std::nullopt, Sizing::shrink);
            item.base = item.element->box().content.y;
            item.min_main = cv.min_height.resolve(height.value_or(0));
            // A max-height that is not in pixels needs the container's height to resolve against;
            // without one it sets no limit.
            if (!cv.max_height.is_auto() && (cv.max_height.unit == Length::Unit::px || height))
                item.max_main = cv.max_height.resolve(height.value_or(0));
            item.cross = item.element->box().size(BoxArea::margin).x;
        }
        // The upper bound is raised to the lower one because std::clamp needs them in order. The
        // minimum therefore wins: min 80 and max 50 give 80.
        item.base = std::clamp(item.base, item.min_main, std::max(item.min_main, item.max_main));
    }

    // Grow or shrink along the main axis.
    float used = gap * static_cast<float>(items.size() - 1);
    float grow_sum = 0, shrink_sum = 0;
    for (Item& item : items) {
        item.main = item.base;
        used += item.base + item.main_edges;
        grow_sum += item.grow;
        // Shrinking is weighted by base size, so large items give up more than small ones.
        shrink_sum += item.shrink * item.base;
    }
    if (main_definite) {
        float free = main_space - used;
        // One round with no redistribution. Bases 100 and 300 in a space of 300, with no edges or
        // gap and shrink 1 each, lose 25 and 75 and become 75 and 225. What an item cannot take
        // because of its maximum stays as leftover for justify-content.
        for (Item& item : items) {
            if (free > 0 && grow_sum > 0)
                item.main =
                    std::min(item.base + free * item.grow / grow_sum, std::max(item.base, item.max_main));
            else if (free < 0 && shrink_sum > 0)
                item.main = std::max(item.base + free * item.shrink * item.base / shrink_sum, item.min_main);
        }
    }

    // Size each item at its main size; the line's cross size follows.
    float line_cross = row ? height.value_or(0) : width;
    for (Item& item : items) {
        // Text in a row is laid out at its final width to learn its wrapped height. In a column it
        // returns to its base height, as its lines cannot be squeezed.
        if (!item.element) {
            if (row)
                item.cross = layout_inline_run(container, item.run, inset, item.main);
            else
                item.main = item.base;
            if (row && !height) line_cross = std::max(line_cross, item.cross);
            continue;
        }
        if (row) {
            layout_element(*item.element, {width, height}, item.main, std::nullopt, Sizing::shrink);
            item.cross = item.element->box().size(BoxArea::margin).y;
            // A column item was laid out while finding its base, so it needs another layout only
            // if clamping, growing or shrinking changed its height.
            if (!height) line_cross = std::max(line_cross, item.cross);
        } else if (item.main != item.element->box().content.y) {
            std::optional<float> cross;
            if (v.align_items == AlignItems::stretch && item.element->computed().width.is_auto())
                cross = std::max(0.0f, width - item.cross_edges);
            layout_element(*item.element, {width, height}, cross, item.main, Sizing::shrink);
        }
    }
    // A row of auto height is as tall as its tallest item, within its own limits.
    if (row && !height)
        line_cross =
            std::max(std::min(line_cross, v.max_height.is_auto() ? line_cross : v.max_height.resolve(0)),
                     v.min_height.resolve(0));
    // Stretching waits until the line's cross size is final, limits included. A line of 60 and
    // vertical edges of 10 force a content height of 50; an item already that tall is left alone.
    if (row && v.align_items == AlignItems::stretch)
        for (Item& item : items) {
            if (!item.element || !item.element->computed().height.is_auto()) continue;
            float stretched = std::max(0.0f, line_cross - item.cross_edges);
            if (stretched == item.element->box().content.y) continue;
            layout_element(*item.element, {width, height}, item.main, stretched, Sizing::shrink);
            item.cross = item.element->box().size(BoxArea::margin).y;
        }

    // Place them.
    float total = gap * static_cast<float>(items.size() - 1);
    for (const Item& item : items) total += item.main + item.main_edges;
    float main_extent = main_definite ? main_space : total;
    // Overflowing items give a leftover of 0, so they run past the end instead of starting before
    // the container.
    float leftover = std::max(0.0f, main_extent - total);
    float cursor = 0, between = gap;
    const float count = static_cast<float>(items.size());
    switch (v.justify_content) {
    case JustifyContent::flex_start:
        break;
    case JustifyContent::flex_end:
        cursor = leftover;
        break;
    case JustifyContent::center:
        cursor = leftover / 2;
        break;
    // Leftover goes between items on top of the gap: 60 over three items adds 30 to each of the
    // two spaces. A single item stays at the start.
    case JustifyContent::space_between:
        if (items.size() > 1)
            between += leftover / (count - 1);
        else
            cursor = 0;
        break;
    // Each item gets half its share on either side: 60 over three items starts at 10 and adds 20
    // between neighbours.
    case JustifyContent::space_around:
        cursor = leftover / count / 2;
        between += leftover / count;
        break;
    }
    std::optional<float> first_baseline;
    for (Item& item : items) {
        float outer_main = item.main + item.main_edges;
        // Zero serves every alignment but flex_end and center. An item larger than the line gets a
        // negative offset there: 60 centred in 40 starts at -10.
        float cross_offset = 0;
        float cross_size = item.element ? item.element->box().size(BoxArea::margin).x : item.cross;
        if (row) cross_size = item.cross;
        if (v.align_items == AlignItems::flex_end)
            cross_offset = line_cross - cross_size;
        else if (v.align_items == AlignItems::center)
            cross_offset = (line_cross - cross_size) / 2;
        Vec2 at = row ? Vec2{inset.x + cursor, inset.y + cross_offset}
                      : Vec2{inset.x + cross_offset, inset.y + cursor};
        if (!item.element) {
            // The final layout of the run, now at its real position. It also writes the
            // container's baseline entry, which is read at once because a later run would
            // overwrite it.
            layout_inline_run(container, item.run, at, row ? item.main : width);
            if (!first_baseline) first_baseline = baselines_[&container];
        } else {
            const Box& b = item.element->box();
            // `at` is the corner of the margin box; the element's position is that of its border
            // box.
            Vec2 position{at.x + b.margin.left, at.y + b.margin.top};
            place(*item.element, position, width);
            auto baseline = baselines_.find(item.element);
            if (!first_baseline && baseline != baselines_.end())
                first_baseline = position.y + baseline->second;
        }
        cursor += outer_main + between;
    }
    // The container's baseline is that of the first item that has one. Otherwise the entry is
    // erased, so that a value left by an earlier layout is not used when this container sits in a
    // line of text.
    if (first_baseline)
        baselines_[&container] = *first_baseline;
    else
        baselines_.erase(&container);
    return row ? line_cross : (height ? *height : total);
}

} // namespace zanth::doc
