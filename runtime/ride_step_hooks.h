// Host table entries 89 and 90, the game's physics step's start and end. The ride code above the
// runtime serves them and installs its hooks at start-up; until it does, both answer 0.
#pragma once

#include "vexil/host_table.h"

namespace zanth::ride_step_hooks {

// Either may be null: that entry then answers 0 again.
void install(vexil_host_hook_t begin, vexil_host_hook_t end);

} // namespace zanth::ride_step_hooks
