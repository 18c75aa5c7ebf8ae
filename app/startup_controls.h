// The bindings at start-up: "controls.cfg" from the settings folder, then the layout that
// "--controls-preset" names over it (the file keeps it). Status 2 when that name names no layout.
#pragma once

#include "app/startup.h"

namespace zanth::startup {

StepResult read_controls(const Startup& startup);

} // namespace zanth::startup
