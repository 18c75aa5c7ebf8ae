// The host's input turned into events: hover, press and click, keys with Tab and sideways
// navigation, text and the mouse wheel.
#include "ui/doc/context.h"

#include "ui/doc/document.h"
#include "ui/doc/element.h"

namespace zanth::doc {

namespace {

// Two clicks on one element within this many seconds make a double click.
constexpr double double_click_seconds = 0.5;
// Pixels one wheel step scrolls, before the dp ratio.
constexpr float wheel_step = 48.0f;

// Right and bottom edges are outside: a box at x 10 with width 20 takes 10 up to but not including
// 30, so touching boxes never both claim a point.
bool contains(Vec2 origin, Vec2 size, Vec2 point) {
    return point.x >= origin.x && point.y >= origin.y && point.x < origin.x + size.x &&
           point.y < origin.y + size.y;
}

// Finds the deepest element under the point, trying later children first. An invisible element
// hides its whole subtree from the test.
Element* hit_test(Element& element, Vec2 point) {
    if (element.is_text() || !element.is_visible()) return nullptr;
    bool inside =
        contains(element.absolute_offset(BoxArea::border), element.box().size(BoxArea::border), point);
    // A scroll container's children can be hit only within its padding box, while its border still
    // hits the container itself. In other elements, children reaching outside the box are still
    // found.
    bool clipped = element.is_scroll_container() && !contains(element.absolute_offset(BoxArea::padding),
                                                              element.box().size(BoxArea::padding), point);
    if (!clipped) {
        for (int i = element.child_count(true); i-- > 0;)
            if (Element* hit = hit_test(*element.child(i), point)) return hit;
    }
    return inside ? &element : nullptr;
}

// Positions are cut to whole pixels. Callers pass button -1 for moves and the wheel, where no
// button is involved.
Dictionary mouse_parameters(Vec2 mouse, int button, int modifiers) {
    return {{"mouse_x", Value(static_cast<int>(mouse.x))},
            {"mouse_y", Value(static_cast<int>(mouse.y))},
            {"button", Value(button)},
            {"modifiers", Value(modifiers)}};
}

} // namespace

Element* Context::element_at_point(Vec2 point) const {
    // Overlays come before every document, the last added first. Only a list's children are
    // tested, not the box of the list element itself.
    for (size_t i = overlays_.size(); i-- > 0;) {
        Element& list = *overlays_[i];
        if (!list.is_visible(true)) continue;
        for (int c = list.child_count(true); c-- > 0;)
            if (Element* hit = hit_test(*list.child(c), point)) return hit;
    }
    for (int i = document_count(); i-- > 0;)
        if (Element* hit = hit_test(*document(i), point)) return hit;
    return nullptr;
}

void Context::collect_tab_stops(const Element& element, std::vector<Element*>& out) {
    for (int i = 0; i < element.child_count(true); ++i) {
        Element* child = element.child(i);
        // Skips the whole subtree, whereas an element that merely lacks an automatic tab-index is
        // left out while its children are still visited.
        if (!child->is_visible() || child->computed().focus == FocusProperty::none) continue;
        if (child->computed().tab_index == TabIndex::automatic) out.push_back(child);
        collect_tab_stops(*child, out);
    }
}

bool Context::move_focus_by_tab(bool backwards) {
    Element* scope = focus_ ? focus_->owner_document() : nullptr;
    // Without a shown document around the focus, as when the root has it, Tab works in the topmost
    // shown document.
    if (!scope || !static_cast<Document*>(scope)->is_shown()) scope = fallback_focus();
    if (scope == root_.get()) return false;
    std::vector<Element*> stops;
    collect_tab_stops(*scope, stops);
    if (stops.empty()) return false;
    int count = static_cast<int>(stops.size());
    // Used when the focused element is not a stop itself: Tab starts at the first stop, and
    // backwards at the last.
    int next = backwards ? count - 1 : 0;
    for (int i = 0; i < count; ++i) {
        if (stops[static_cast<size_t>(i)] != focus_) continue;
        // Adding count - 1 steps back without going negative: with 3 stops, backwards from 0 gives
        // (0 + 2) % 3 = 2, the last one.
        next = (i + (backwards ? count - 1 : 1)) % count;
        break;
    }
    return stops[static_cast<size_t>(next)]->focus(true);
}

bool Context::move_focus_sideways(bool right) {
    Element* from = focus_;
    if (!from || from == root_.get()) return false;
    const ComputedValues& values = from->computed();
    if ((right ? values.nav_right : values.nav_left) != Nav::automatic) return false;
    Document* scope = from->owner_document();
    if (!scope || !scope->is_shown()) return false;
    std::vector<Element*> stops;
    collect_tab_stops(*scope, stops);
    const Vec2 at = from->absolute_offset(BoxArea::border);
    const Vec2 size = from->box().size(BoxArea::border);
    Element* best = nullptr;
    float best_distance = 0;
    for (Element* stop : stops) {
        if (stop == from) continue;
        const Vec2 stop_at = stop->absolute_offset(BoxArea::border);
        const Vec2 stop_size = stop->box().size(BoxArea::border);
        // Keeps stops that share at least part of a row: for a focused box from y 20 to 50, a stop
        // starting at 50 is out and one starting at 49 is in.
        if (stop_at.y >= at.y + size.y || stop_at.y + stop_size.y <= at.y) continue;
        // Gap between the facing edges. Going right from a box that ends at x 150, a stop at 160
        // is 10 away, while one at 140 gives -10 and is skipped as overlapping. Of equal gaps, the
        // earlier stop in document order wins.
        const float distance = right ? stop_at.x - (at.x + size.x) : at.x - (stop_at.x + stop_size.x);
        if (distance < 0) continue;
        if (!best || distance < best_distance) {
            best = stop;
            best_distance = distance;
        }
    }
    if (!best || !best->focus(true)) return false;
    best->scroll_into_view(ScrollAlign::nearest, ScrollAlign::nearest);
    return true;
}

// The keydown event goes first, so a handler that stops it also prevents the focus navigation.
bool Context::process_key_down(Key key, int modifiers) {
    Element* target = focus_ ? focus_ : root_.get();
    bool propagated = target->dispatch_event(
        "keydown", {{"key_identifier", Value(static_cast<int>(key))}, {"modifiers", Value(modifiers)}});
    if (propagated && key == Key::tab) {
        move_focus_by_tab((modifiers & modifier::shift) != 0);
        // Tab counts as consumed even when there was no stop to move to; Left and Right count only
        // when the focus moved.
        return false;
    }
    if (propagated && (key == Key::left || key == Key::right) && move_focus_sideways(key == Key::right))
        return false;
    return propagated;
}

bool Context::process_key_up(Key key, int modifiers) {
    Element* target = focus_ ? focus_ : root_.get();
    return target->dispatch_event(
        "keyup", {{"key_identifier", Value(static_cast<int>(key))}, {"modifiers", Value(modifiers)}});
}

bool Context::process_text_input(const std::string& text) {
    Element* target = focus_ ? focus_ : root_.get();
    return target->dispatch_event("textinput", {{"text", Value(text)}});
}

bool Context::process_mouse_move(int x, int y, int modifiers) {
    mouse_ = {static_cast<float>(x), static_cast<float>(y)};
    // Hover is updated first, so mousemove goes to the element now under the pointer.
    set_hover(element_at_point(mouse_));
    // Also covers a hover handler that made the hovered element go away.
    if (!hover_) return true;
    hover_->dispatch_event("mousemove", mouse_parameters(mouse_, -1, modifiers));
    return false;
}

bool Context::process_mouse_button_down(int button, int modifiers) {
    Element* target = hover_;
    if (!target) return true;
    bool propagated = target->dispatch_event("mousedown", mouse_parameters(mouse_, button, modifiers));
    // A mousedown handler may have hidden or removed the target; then it is neither pressed nor
    // focused. A handler that stops the event prevents only the focus, not the press.
    if (button == mouse_button::left && hover_ == target) {
        set_active(target);
        if (propagated) target->focus(false);
    }
    return false;
}

bool Context::process_mouse_button_up(int button, int modifiers) {
    Element* pressed = nullptr;
    if (button == mouse_button::left) {
        // Taken before set_active clears it, as the click test below needs it.
        pressed = active_;
        set_active(nullptr);
    }
    Element* target = hover_;
    if (!target) return true;
    target->dispatch_event("mouseup", mouse_parameters(mouse_, button, modifiers));
    // A click needs press and release on the same element, still hovered after mouseup.
    if (pressed && pressed == target && hover_ == target) {
        target->dispatch_event("click", mouse_parameters(mouse_, button, modifiers));
        double now = system().elapsed_time();
        if (last_click_ == target && now - last_click_time_ < double_click_seconds) {
            if (hover_ == target)
                target->dispatch_event("dblclick", mouse_parameters(mouse_, button, modifiers));
            // Forgetting the click keeps a third one from pairing again: clicks at 10.0, 10.3 and
            // 10.4 seconds give one double click, and the third starts a new pair.
            last_click_ = nullptr;
        } else {
            last_click_ = target;
            last_click_time_ = now;
        }
    }
    return false;
}

// Offers the scroll to each container from the element upwards and stops at the first whose offset
// really changes, so a list that cannot move further passes the wheel to its parent.
bool Context::scroll_by_wheel(Element* from, float delta_x, float delta_y) {
    for (Element* e = from; e; e = e->parent()) {
        if (!e->is_scroll_container()) continue;
        Vec2 before = e->scroll_offset();
        // At a dp ratio of 1.5 one wheel step moves 72 pixels.
        float step = wheel_step * dp_ratio_;
        e->set_scroll_offset({before.x + delta_x * step, before.y + delta_y * step});
        Vec2 after = e->scroll_offset();
        if (after.x != before.x || after.y != before.y) return true;
    }
    return false;
}

bool Context::process_mouse_wheel(float delta_x, float delta_y, int modifiers) {
    Element* target = hover_;
    if (!target) return true;
    Dictionary parameters = mouse_parameters(mouse_, -1, modifiers);
    parameters["wheel_delta_x"] = Value(delta_x);
    parameters["wheel_delta_y"] = Value(delta_y);
    if (!target->dispatch_event("mousescroll", std::move(parameters))) return false;
    // Inverted because true means unconsumed: the host gets the wheel back when no container
    // moved.
    return !scroll_by_wheel(target, delta_x, delta_y);
}

} // namespace zanth::doc
