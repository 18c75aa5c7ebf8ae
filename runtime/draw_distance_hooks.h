// Host table entries 94 (the game's mesh-queue emit), 96 (its main-heap allocator), 97 (its per-object
// matrix allocation), 98 (its frame end), and the world's entries 95 (its item drawing), 99 (its box
// visibility routine) and 100 (its item search). The draw-distance code above the runtime serves them and
// installs its hooks at start-up; until it does, every entry answers 0 and the game's routines run.
#pragma once

#include "vexil/host_table.h"

namespace zanth::draw_distance_hooks {

// Any may be null: that entry then answers 0 again.
void install(vexil_host_hook_t mesh_queue_emit, vexil_host_hook_t mem_alloc, vexil_host_hook_t alloc_mtx,
             vexil_host_hook_t frame_end);
void install_world_hooks(vexil_host_hook_t draw_items, vexil_host_hook_t set_visibility_in_box,
                         vexil_host_hook_t find_item);

} // namespace zanth::draw_distance_hooks
