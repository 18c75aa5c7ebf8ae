/*
 * Passes SDL events between threads through one vector in the shared menu state, with both
 * functions holding its mutex.
 */
#include "ui/event_queue.h"

#include "ui/menu_state.h"

#include <mutex>

namespace zanth::ui {

void queue_menu_event(const SDL_Event& event) {
    MenuState& state = menu_state();
    std::lock_guard lock(state.queue_mutex);
    if (state.event_queue.size() < event_queue_capacity) state.event_queue.push_back(event);
}

std::vector<SDL_Event> take_menu_events() {
    MenuState& state = menu_state();
    std::vector<SDL_Event> taken;
    std::lock_guard lock(state.queue_mutex);
    // Swapping hands over the storage without copying events under the lock.
    taken.swap(state.event_queue);
    return taken;
}

} // namespace zanth::ui
