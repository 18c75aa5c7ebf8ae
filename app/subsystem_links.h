// Hands the lower floors the services of the subsystems above them: the command line's subsystem
// options, the runtime's mod system and the name-entry listener. Called first thing in main.
#pragma once

namespace zanth::startup {

void link_subsystems();

} // namespace zanth::startup
