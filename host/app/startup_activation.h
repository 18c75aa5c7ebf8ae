// The edition chosen by the first-run step becomes the one this process runs, and the
// runtime is started with it.
#pragma once

#include "firstrun/version_info.h"
#include "host/app/startup.h"

namespace zanth::startup {

// Activates the edition's code class and prints the version line.
void activate_edition(const VersionInfo& edition);

// Starts the runtime on the main thread; returns the status start-up ends with.
int start_runtime(const Startup& startup, const VersionInfo& edition);

} // namespace zanth::startup
