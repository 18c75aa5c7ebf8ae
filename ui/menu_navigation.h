// Driving the settings menu without a mouse: Up and Down move the focus between option rows by their
// boxes, Return, Space and keypad Enter activate, the controller's D-pad and left stick act as arrow
// keys with auto-repeat, A activates, the shoulders switch tabs; a left click on a slider sets it from
// the click's place. Runs on the present thread inside the draw hook, only while the menu is open.
#pragma once

#include "ui/menu_host.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace zanth::ui {

// The first auto-repeat of a held direction, and the ones after it, measured from the schedule.
inline constexpr std::int64_t nav_first_repeat_ns = 500'000'000;
inline constexpr std::int64_t nav_repeat_ns = 50'000'000;

// The arrow key (SDL key code) a controller button stands for; A is Return. 0 for the others.
SDL_Keycode button_nav_key(Uint8 button);

// One step of the stick's hysteresis: on beyond 16000 either way, off at 7999 or less, unchanged
// between. Returns the new direction (-1, 0 or 1).
int stick_direction(int value, int direction);

// Rules applied to one queued event before the context sees it; true when the event was used up.
// `now_ns` is the steady clock's time.
bool route_nav_event(MenuHost& host, const SDL_Event& event, std::int64_t now_ns);

// Once per draw while the menu is open: repeats the held direction when its time came.
void repeat_held_nav_key(MenuHost& host, std::int64_t now_ns);

void nav_button_down(MenuHost& host, Uint8 button, std::int64_t now_ns);
void nav_button_up(MenuHost& host, Uint8 button);
void nav_key(MenuHost& host, SDL_Keycode key);

// Clicks the focused element unless it is the root, the body or a slider; false then. A select whose
// list is open gets the click on the option it shows.
bool activate_focused(MenuHost& host);

// Moves the focus to the nearest focusable element above or below `current` whose parent differs
// from current's: the closest by vertical distance within a 16-pixel band, then the smallest
// horizontal gap. Without one the focus stays.
void move_focus_vertical(MenuHost& host, doc::Element& current, bool down);

// The elements keyboard focus may reach below `element`, in document order.
void collect_focusable(const doc::Element& element, std::vector<doc::Element*>& out);

// Scrolls the "config-option" row that holds the element into view.
void scroll_option_into_view(doc::Element* element);

// Shows the next or previous tab, wrapping around.
void cycle_tab(MenuHost& host, int delta);

// After a left click: a slider under the mouse takes the value at `x` (context pixels) on its track,
// snapped to its step.
void set_range_from_click(MenuHost& host, float x);

} // namespace zanth::ui
