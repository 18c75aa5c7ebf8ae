/*
 * Holds the single menu state, built on the first menu_state() call, and reads the steady clock in
 * nanoseconds.
 */
#include "ui/menu_state.h"

#include <chrono>

namespace zanth::ui {

MenuState& menu_state() {
    static MenuState state;
    return state;
}

std::int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace zanth::ui
