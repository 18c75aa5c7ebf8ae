/*
 * Folds a list of timed presses into one current pad state and lays it over controller reads. The
 * list is filled first; update_scripted_state then works out g_state, and merge_scripted_state
 * applies it, both under g_press_lock.
 */
#include "input/scripted_press.h"

#include <mutex>
#include <vector>

namespace zanth::input {

namespace {

struct ScriptedState {
    std::uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// Filled before the game's threads exist and only read after that, so it needs no lock.
std::vector<ScriptedPress> g_presses;

std::mutex g_press_lock; // the scripted-press lock
ScriptedState g_state;

} // namespace

void add_scripted_press(double start, double duration, int buttons, float x, float y) {
    g_presses.push_back({start, duration, static_cast<std::uint16_t>(buttons), x, y});
}

void update_scripted_state(double t) {
    ScriptedState state;
    for (const ScriptedPress& press : g_presses) {
        if (t < press.start || t >= press.start + press.duration) continue;
        state.buttons |= press.buttons;
        // Zero means unset, so a press can't centre an axis that an earlier one moved.
        if (press.x != 0.0f) state.x = press.x;
        if (press.y != 0.0f) state.y = press.y;
    }
    // Locked only for the copy, so a read never sees a half-built state.
    std::lock_guard lock(g_press_lock);
    g_state = state;
}

void merge_scripted_state(std::uint16_t& buttons, float& x, float& y) {
    std::lock_guard lock(g_press_lock);
    buttons |= g_state.buttons;
    if (g_state.x != 0.0f) x = g_state.x;
    if (g_state.y != 0.0f) y = g_state.y;
}

} // namespace zanth::input
