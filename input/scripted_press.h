// Scripted button presses ("--press", the control console): each holds its buttons and
// stick from `start` to `start + duration` seconds after the window was created.
#pragma once

#include <vector>

namespace zanth::input {

struct ScriptedPress {
    double start = 0.0;    // seconds since the window was created
    double duration = 0.0; // seconds
    int buttons = 0;       // N64 button bits
    float stick_x = 0.0f;  // -1..1
    float stick_y = 0.0f;  // -1..1
};

// Appends one press; any thread.
void add_scripted_press(double start, double duration, int buttons, float stick_x, float stick_y);

// The presses added so far, in the order they were added.
std::vector<ScriptedPress> scripted_presses();

} // namespace zanth::input
