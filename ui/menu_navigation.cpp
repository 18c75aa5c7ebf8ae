/*
 * Turns keys, controller buttons and the left stick into focus moves, activations, tab changes and
 * slider values. Stick movements become direction-button presses, direction buttons become key
 * codes, and nav_key either moves the focus by the elements' positions or hands the key to the
 * context. The direction held on the controller is kept in the host, and repeat_held_nav_key has
 * to be called every frame for it to repeat. When route_nav_event answers true, the caller keeps
 * the event from the context.
 */
#include "ui/menu_navigation.h"

#include "ui/sdl_to_doc_input.h"

#include "ui/doc/controls.h"
#include "ui/doc/document.h"
#include "ui/doc/element.h"
#include "ui/doc/value.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zanth::ui {

namespace {

// The left stick's direction per axis; kept across openings of the menu, so a stick held through a
// close and reopen presses nothing until it leaves its direction and comes back.
int stick_dir_x = 0;
int stick_dir_y = 0;

// Candidates this much farther than the nearest still count as level with it.
constexpr float vertical_band = 16.0f;

// Also true for null, so callers may dereference the element once this has answered false.
bool is_root_or_body(const MenuHost& host, const doc::Element* element) {
    return element == nullptr || element == &host.context->root() || element->tag() == "body";
}

bool is_range(const doc::Element& element) {
    return element.tag() == "input" && element.attribute_or("type", "") == "range";
}

struct Rect {
    float left, top, right, bottom;
};

Rect border_box(const doc::Element& element) {
    const doc::Vec2 offset = element.absolute_offset(doc::BoxArea::border);
    const doc::Vec2 size = element.box().size(doc::BoxArea::border);
    return {offset.x, offset.y, offset.x + size.x, offset.y + size.y};
}

Uint8 dpad_button(bool x_axis, int direction) {
    if (x_axis) return direction < 0 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    return direction < 0 ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_DOWN;
}

// Acts only on a change of direction. A stick thrown from left to right goes from -1 to 1 and
// releases left before it presses right; the other way round, the new press would replace the held
// key and the release of left would be ignored.
void route_stick(MenuHost& host, bool x_axis, int value, std::int64_t now_ns) {
    int& direction = x_axis ? stick_dir_x : stick_dir_y;
    const int old = direction;
    direction = stick_direction(value, old);
    if (direction == old) return;
    if (old != 0) nav_button_up(host, dpad_button(x_axis, old));
    if (direction != 0) nav_button_down(host, dpad_button(x_axis, direction), now_ns);
}

doc::TabSet* tab_set(MenuHost& host) {
    if (host.settings_doc == nullptr) return nullptr;
    return dynamic_cast<doc::TabSet*>(host.settings_doc->element_by_id("config_tabset"));
}

} // namespace

SDL_Keycode button_nav_key(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return SDLK_RETURN;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return SDLK_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return SDLK_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return SDLK_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return SDLK_RIGHT;
    default:
        return 0;
    }
}

// Two thresholds keep a stick near the edge from flickering: 17000 gives 1, falling back to 10000
// keeps 1, and 7999 gives 0. From rest, 10000 stays 0.
int stick_direction(int value, int direction) {
    if (value > 16000) return 1;
    if (value < -16000) return -1;
    if (std::abs(value) <= 7999) return 0;
    return direction;
}

bool route_nav_event(MenuHost& host, const SDL_Event& event, std::int64_t now_ns) {
    switch (event.type) {
    case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        // Key repeats are left out, so holding Return activates once. When nothing can be
        // activated, as on a slider, the key goes on to the context.
        if (event.key.repeat == 0 && (key == SDLK_RETURN || key == SDLK_SPACE || key == SDLK_KP_ENTER) &&
            activate_focused(host)) {
            return true;
        }
        // With Ctrl, Alt or the GUI key held the arrow goes to the context instead; Shift does not
        // matter.
        if ((key == SDLK_UP || key == SDLK_DOWN) && (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0) {
            nav_key(host, key);
            return true;
        }
        return false;
    }
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            route_stick(host, event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX, event.caxis.value, now_ns);
        // The other axes are consumed too, without effect.
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
        nav_button_down(host, event.cbutton.button, now_ns);
        return true;
    case SDL_CONTROLLERBUTTONUP:
        nav_button_up(host, event.cbutton.button);
        return true;
    default:
        return false;
    }
}

void repeat_held_nav_key(MenuHost& host, std::int64_t now_ns) {
    if (host.held_nav_key == 0 || now_ns < host.next_repeat_ns) return;
    nav_key(host, host.held_nav_key);
    // Counted from the time that was due, not from now, so a late frame does not shift the rhythm.
    // At most one repeat happens per call.
    host.next_repeat_ns += nav_repeat_ns;
}

void nav_button_down(MenuHost& host, Uint8 button, std::int64_t now_ns) {
    // Returns before a key is held, so activation does not repeat while the button stays down; the
    // same goes for the shoulder buttons.
    if (button == SDL_CONTROLLER_BUTTON_A) {
        activate_focused(host);
        return;
    }
    if (button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER || button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER) {
        cycle_tab(host, button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER ? 1 : -1);
        return;
    }
    const SDL_Keycode key = button_nav_key(button);
    if (key == 0) return;
    nav_key(host, key);
    // One key is held at a time: a newer direction takes over the repeat from an older one.
    host.held_nav_key = key;
    host.next_repeat_ns = now_ns + nav_first_repeat_ns;
}

void nav_button_up(MenuHost& host, Uint8 button) {
    const SDL_Keycode key = button_nav_key(button);
    // Releasing a direction that a newer press replaced does nothing.
    if (key == 0 || key != host.held_nav_key) return;
    host.context->process_key_up(zanthui::convert_key(key), 0);
    host.held_nav_key = 0;
}

void nav_key(MenuHost& host, SDL_Keycode key) {
    const bool vertical = key == SDLK_UP || key == SDLK_DOWN;
    doc::Element* focus = host.context->focus_element();
    // With nothing focused there is no position to move from, so the context handles the arrow
    // itself, as it does left and right.
    if (vertical && !is_root_or_body(host, focus)) {
        move_focus_vertical(host, *focus, key == SDLK_DOWN);
        scroll_option_into_view(host.context->focus_element());
        return;
    }
    host.context->process_key_down(zanthui::convert_key(key), 0);
    // Asks for the focus again, since the key may have moved it.
    if (vertical) scroll_option_into_view(host.context->focus_element());
}

bool activate_focused(MenuHost& host) {
    doc::Element* focus = host.context->focus_element();
    if (is_root_or_body(host, focus) || is_range(*focus)) return false;
    // On a select whose list is open the key chooses the option it shows, as a click on that option
    // does: the player's choice is stored also when it is the value in effect, which Alt+Return may
    // have changed without storing.
    auto* select = dynamic_cast<doc::Select*>(focus);
    // Stays -1 for anything but an open select with a selection; those elements get a plain click
    // below.
    const int shown = select != nullptr && select->is_open() ? select->selection() : -1;
    if (shown >= 0) {
        select->option(shown)->click();
        return true;
    }
    focus->click();
    return true;
}

// Moves the focus to the closest tab stop above or below in two passes: the first finds the
// nearest vertical distance, the second picks, among those about level with it, the one least far
// to the side. Without a candidate the focus stays.
void move_focus_vertical(MenuHost& host, doc::Element& current, bool down) {
    if (host.settings_doc == nullptr || is_root_or_body(host, &current)) return;
    std::vector<doc::Element*> candidates;
    collect_focusable(*host.settings_doc, candidates);
    const Rect from = border_box(current);

    struct Kept {
        doc::Element* element;
        Rect box;
        float distance;
    };
    std::vector<Kept> kept;
    float nearest = std::numeric_limits<float>::infinity();
    for (doc::Element* candidate : candidates) {
        // Elements under the same parent are passed over, so the move leaves the current group.
        if (candidate == &current || candidate->parent() == current.parent()) continue;
        const Rect box = border_box(*candidate);
        // Only boxes wholly beyond the current one count; touching edges are allowed and give
        // distance 0.
        if (down ? box.top < from.bottom : box.bottom > from.top) continue;
        const float distance = down ? box.top - from.bottom : from.top - box.bottom;
        kept.push_back({candidate, box, distance});
        nearest = std::min(nearest, distance);
    }

    const Kept* best = nullptr;
    float best_gap = 0.0f;
    for (const Kept& candidate : kept) {
        // With the nearest at 10, a candidate at 26 is kept and one at 27 is dropped.
        if (candidate.distance > nearest + vertical_band) continue;
        // The sideways gap is 0 when the boxes overlap horizontally. From 100..200 to 250..300 it
        // is 50 + 0 = 50. On equal gaps the vertically closer one wins, then the one collected
        // first.
        const float gap =
            std::max(candidate.box.left - from.right, 0.0f) + std::max(from.left - candidate.box.right, 0.0f);
        if (best == nullptr || gap < best_gap || (gap == best_gap && candidate.distance < best->distance)) {
            best = &candidate;
            best_gap = gap;
        }
    }
    if (best == nullptr) return;
    best->element->focus(true);
    best->element->scroll_into_view(doc::ScrollAlign::nearest, doc::ScrollAlign::nearest);
}

void collect_focusable(const doc::Element& element, std::vector<doc::Element*>& out) {
    doc::Context::collect_tab_stops(element, out);
}

void scroll_option_into_view(doc::Element* element) {
    for (doc::Element* at = element; at != nullptr; at = at->parent()) {
        if (at->is_class_set("config-option")) {
            at->scroll_into_view(doc::ScrollAlign::nearest, doc::ScrollAlign::nearest);
            return;
        }
    }
}

void cycle_tab(MenuHost& host, int delta) {
    doc::TabSet* tabs = tab_set(host);
    if (tabs == nullptr || tabs->tab_count() < 1) return;
    const int count = tabs->tab_count();
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // count: from tab 0 of 5 with delta -1, -1 + 5 gives tab 4.
    select_tab(*host.settings_doc, ((tabs->active_tab() + delta) % count + count) % count);
}

// Takes x in framebuffer pixels, and relies on the hover element, so the click has to reach the
// context first.
void set_range_from_click(MenuHost& host, float x) {
    doc::Element* input = host.context->hover_element();
    // The engine hit-tests a slider's own parts, so the mouse over its track hovers the track.
    if (input != nullptr && (input->tag() == "slidertrack" || input->tag() == "sliderbar")) input = input->parent();
    if (input == nullptr || !is_range(*input)) return;
    doc::Element* track = nullptr;
    for (int i = 0; i < input->child_count(true); ++i) {
        if (input->child(i)->tag() == "slidertrack") track = input->child(i);
    }
    if (track == nullptr) return;
    const float width = track->box().size(doc::BoxArea::content).x;
    if (width <= 0.0f) return;
    // A click beyond either end of the track counts as that end.
    const double fraction =
        std::clamp(static_cast<double>((x - track->absolute_offset(doc::BoxArea::content).x) / width), 0.0, 1.0);
    const double minimum = input->attribute_number("min", 0.0);
    const double maximum = input->attribute_number("max", 100.0);
    const double step = input->attribute_number("step", 1.0);
    double value = minimum + (maximum - minimum) * fraction;
    // Steps count from the minimum: with 0..100, step 5 and fraction 0.33, the value 33 is 6.6
    // steps, rounds to 7 and becomes 35.
    if (step > 0) value = minimum + std::round((value - minimum) / step) * step;
    // An unchanged value sends no change event.
    if (value == input->attribute_number("value", minimum)) return;
    input->set_attribute("value", doc::format_number(value));
    input->dispatch_event("change", {{"value", doc::Value(value)}});
}

} // namespace zanth::ui
