// The controller rows: each listed controller with its name, port and held inputs, as the settings
// menu and the "ports" word show them. Refreshed on the main thread, read from any.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zanth::input {

struct ControllerRow {
    std::int32_t instance_id = -1;
    std::string name;      // SDL's name, or "Controller"
    std::int32_t port = 0; // 2 for port 2's controller, 1 for port 1's, else 0
    std::string held;      // display texts of what is held, joined by " + "; empty for nothing
};

// Replaces the rows with one per controller of the last assignment pass's list, in its order.
void refresh_controller_rows(SDL_GameController* port1, SDL_GameController* port2);

// A copy of the rows.
std::vector<ControllerRow> controller_rows();

} // namespace zanth::input
