// The last start-up steps for a run with a game library: the edition it runs, loading the library,
// activating the edition's code class, the runtime's start record and the runtime's start.
#pragma once

#include "firstrun/version_info.h"
#include "host/app/startup.h"

namespace zanth::startup {

// `chosen` is the "--version" edition or null. Stand-in for the first-run step until it joins:
// the edition is `chosen`, else the first registered edition whose stored ROM copy passes its
// check (status 1 when there is none); the library loads without a build (status 4 when it
// cannot). The runtime normally ends the process itself; when it returns, so does this, with
// the end status of the run.
int run_game_library(const Startup& startup, const VersionInfo* chosen);

} // namespace zanth::startup
