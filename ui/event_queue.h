// The bounded queue that carries the menu's events from the main thread to the present thread.
#pragma once

#include <SDL_events.h>

#include <cstddef>
#include <vector>

namespace zanth::ui {

inline constexpr std::size_t event_queue_capacity = 256;

// Appends a copy unless 256 events wait; a dropped event still counts as taken by the menu.
void queue_menu_event(const SDL_Event& event);

// Everything queued, in order; the queue is left empty.
std::vector<SDL_Event> take_menu_events();

} // namespace zanth::ui
