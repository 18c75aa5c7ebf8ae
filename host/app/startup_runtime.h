// The last start-up steps for a run with a game library: loading it, the game it runs, the
// runtime's start record and the runtime's start on the main thread.
#pragma once

#include "host/app/startup.h"

namespace zanth::startup {

// The id of the game a run with a game library registers until editions are chosen.
inline constexpr const char* library_game_id = "zanth1.game-lib";

// Loads the game library (status 4 when it cannot), registers its game and runs the runtime.
// The runtime normally ends the process itself; when it returns, so does this, with the end
// status of the run.
int run_game_library(const Startup& startup);

} // namespace zanth::startup
