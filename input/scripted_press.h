// Scripted presses ("--press"): each holds console buttons and the stick from `start` to
// `start + duration` seconds after the window was created. The state of the presses active at the
// tick's time is merged into every read of port 1.
#pragma once

#include <cstdint>

namespace zanth::input {

struct ScriptedPress {
    double start = 0.0;        // seconds since the window was created
    double duration = 0.0;     // seconds
    std::uint16_t buttons = 0; // console button bits
    float x = 0.0f;            // stick, -1..1; 0 leaves the axis alone
    float y = 0.0f;
};
static_assert(sizeof(ScriptedPress) == 32);

// Appends one press. Only while the options are read, before the game runs.
void add_scripted_press(double start, double duration, int buttons, float x, float y);

// The scripted state of the presses active at `t` (start <= t < start + duration): their buttons
// ORed, each axis from the last of them in list order that sets it. Main thread, every tick.
void update_scripted_state(double t);

// The scripted state merged into a read: buttons ORed in, a non-zero axis replaces the read's.
void merge_scripted_state(std::uint16_t& buttons, float& x, float& y);

} // namespace zanth::input
