// Where an element lies and how its scrolling ancestors bring it into view.
#include "ui/doc/element.h"

#include "ui/doc/text_layout.h"

#include <algorithm>

namespace zanth::doc {

namespace {

// How far to scroll one axis so that a span [start, start + size) shows in [0, client).
float scroll_delta(float start, float size, float client, ScrollAlign align) {
    // The result is added to the current scroll offset. For start 80, size 40 and client 100,
    // center gives 80 + 20 - 50 = 50, while end and nearest give 20.
    switch (align) {
    case ScrollAlign::start:
        return start;
    case ScrollAlign::end:
        return start + size - client;
    case ScrollAlign::center:
        return start + size / 2 - client / 2;
    case ScrollAlign::nearest:
        if (start < 0) return start;
        // A span larger than the view cannot fit, so its leading edge is brought in instead of its
        // trailing one.
        if (start + size > client) return size > client ? start : start + size - client;
        return 0;
    }
    return 0;
}

} // namespace

void Element::set_box(Vec2 position, const Box& box) {
    position_ = position;
    box_ = box;
}

TextLayout& Element::writable_text_layout() {
    // Made on first use; clear_text_layout destroys it, which ends the life of references handed
    // out here.
    if (!text_layout_) text_layout_ = std::make_unique<TextLayout>();
    return *text_layout_;
}

void Element::clear_text_layout() {
    text_layout_.reset();
}

Vec2 Element::absolute_offset(BoxArea area) const {
    Vec2 offset = box_.inset(area);
    for (const Element* e = this; e; e = e->parent_) {
        offset.x += e->position_.x;
        offset.y += e->position_.y;
        // An element's own scroll offset shifts its content and not its box, so only ancestors'
        // offsets count. At 10 within a parent that lies at 50 and is scrolled by 20, the result
        // is 10 + 50 - 20 = 40.
        if (e != this) {
            offset.x -= e->scroll_offset_.x;
            offset.y -= e->scroll_offset_.y;
        }
    }
    return offset;
}

// Clamps against the current box and scroll size, so both must be set beforehand. A scroll size of
// 300 in a view of 100 allows 0 to 200; content smaller than the view allows only 0.
void Element::set_scroll_offset(Vec2 offset) {
    Vec2 client = box_.size(BoxArea::padding);
    float max_x = std::max(0.0f, scroll_size_.x - client.x);
    float max_y = std::max(0.0f, scroll_size_.y - client.y);
    scroll_offset_.x = std::clamp(offset.x, 0.0f, max_x);
    scroll_offset_.y = std::clamp(offset.y, 0.0f, max_y);
}

bool Element::is_scroll_container() const {
    const ComputedValues& values = computed();
    return values.overflow_x != Overflow::visible || values.overflow_y != Overflow::visible;
}

void Element::scroll_into_view(ScrollAlign vertical, ScrollAlign horizontal) {
    for (Element* container = parent_; container; container = container->parent_) {
        if (!container->is_scroll_container()) continue;
        // Measured anew for each container, working outwards, because scrolling an inner one has
        // just moved the target. The offset already reflects the container's present scroll, which
        // is why the delta is added to it.
        Vec2 target = absolute_offset(BoxArea::border);
        Vec2 size = box_.size(BoxArea::border);
        Vec2 client_origin = container->absolute_offset(BoxArea::padding);
        Vec2 client = container->box_.size(BoxArea::padding);
        Vec2 scroll = container->scroll_offset_;
        scroll.x += scroll_delta(target.x - client_origin.x, size.x, client.x, horizontal);
        scroll.y += scroll_delta(target.y - client_origin.y, size.y, client.y, vertical);
        container->set_scroll_offset(scroll);
    }
}

} // namespace zanth::doc
