// Host table entries 87 (the game's frustum set-up) and 88 (its cull-plane routine). The graphics
// enhancements above the runtime serve them and install their hooks at start-up; until they do, both
// entries answer 0 and the game's own routines run unchanged.
#pragma once

#include "vexil/host_table.h"

namespace zanth::view_hooks {

// Either may be null: that entry then answers 0 again.
void install(vexil_host_hook_t set_frustum, vexil_host_hook_t widen_cull_planes);

} // namespace zanth::view_hooks
