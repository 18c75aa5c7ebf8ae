// Hands the lower floors the services of the subsystems above them: the command line's subsystem
// options, the runtime's mod system, the name-entry listener and what the renderer context needs of
// the menus and diagnostics. Called first thing in main.
#pragma once

#include <string_view>
#include <vector>

namespace zanth::startup {

void link_subsystems();

// The command-line options the subsystems above the host take: the graphics hooks', the cheats' flags
// and the game choice.
std::vector<std::string_view> subsystem_option_names();

} // namespace zanth::startup
