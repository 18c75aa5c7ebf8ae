#include "input/scripted_press.h"

#include <mutex>

namespace zanth::input {

namespace {
std::mutex g_mutex;
std::vector<ScriptedPress> g_presses;
} // namespace

void add_scripted_press(double start, double duration, int buttons, float stick_x, float stick_y) {
    std::lock_guard lock(g_mutex);
    g_presses.push_back(ScriptedPress{start, duration, buttons, stick_x, stick_y});
}

std::vector<ScriptedPress> scripted_presses() {
    std::lock_guard lock(g_mutex);
    return g_presses;
}

} // namespace zanth::input
