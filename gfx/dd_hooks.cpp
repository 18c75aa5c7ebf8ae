/*
 * Hands the mesh-queue, allocation, frame-end and world-item hooks to the runtime in two calls,
 * with null in place of the first world hook.
 */
#include "gfx/dd_hooks.h"

#include "gfx/dd_observer_hooks.h"
#include "gfx/matrix_pools.h"
#include "gfx/zones.h"
#include "runtime/draw_distance_hooks.h"

namespace zanth::drawdist {

void install_hooks() {
    draw_distance_hooks::install(&zanth_mesh_queue_emit, &zanth_mem_alloc, &zanth_gfx_alloc_mtx,
                                 &zanth_gfx_frame_end);
    draw_distance_hooks::install_world_hooks(nullptr, &zanth_world_set_visibility_in_box,
                                             &zanth_world_find_item);
}

} // namespace zanth::drawdist
