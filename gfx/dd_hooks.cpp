#include "gfx/dd_hooks.h"

#include "gfx/dd_observer_hooks.h"
#include "runtime/draw_distance_hooks.h"

namespace zanth::drawdist {

void install_hooks() {
    draw_distance_hooks::install(&zanth_mesh_queue_emit, nullptr, nullptr, &zanth_gfx_frame_end);
}

} // namespace zanth::drawdist
