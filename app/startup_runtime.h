// The last start-up steps: the menus' folders, the activation of the chosen edition's code
// class, the runtime's start record and the runtime's start.
#pragma once

#include "app/startup.h"
#include "gamedata/version_info.h"

namespace zanth::startup {

// The menus' documents (resources folder / "ui") and the settings folder.
void set_menu_paths(const Startup& startup);

// Activates the edition's code class, its sections going to the runtime, and prints the
// version line.
void activate_edition(const VersionInfo& edition);

// Starts the runtime on the main thread with the host's callbacks. The runtime normally ends
// the process itself; when it returns, so does this, with the end status of the run.
int start_runtime(const Startup& startup, const VersionInfo& edition);

} // namespace zanth::startup
