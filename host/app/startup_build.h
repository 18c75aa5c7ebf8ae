// "--build-game": the console path of the first-run step that makes the game library ready
// (reused when current, else built) and ends start-up with its result.
#pragma once

#include "firstrun/version_info.h"
#include "host/app/startup.h"

namespace zanth::startup {

// Nothing to do without "--build-game". Otherwise takes the settings folder's lock, opens
// first-run.log, takes the "--rom" file (else the stored copy of a runnable edition, of
// `chosen` when "--version" named one), prepares the library on this thread and ends:
// 0 with "[zanth] game library ready", 1 without a usable ROM, 4 when the library cannot be
// prepared, 6 or 7 when the settings folder is busy or cannot be written.
StepResult build_game_once(const Startup& startup, const VersionInfo* chosen);

} // namespace zanth::startup
