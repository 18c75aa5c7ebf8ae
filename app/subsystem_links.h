// Hands the lower floors the services of the subsystems above them: the command line's subsystem
// options, the runtime's mod system, the name-entry listener and what the renderer context needs of
// the menus and diagnostics. Called first thing in main.
#pragma once

namespace zanth::startup {

void link_subsystems();

} // namespace zanth::startup
