// The draw-distance observer hooks: the game's mesh-queue emit and frame end raise the high-water marks
// that the next frame task's budget consumes. Both only record; the game's routines always run.
#pragma once

#include "vexil/host_table.h"

#include <cstdint>

namespace zanth {

// Host table entry 94: a0 the queue being emitted, a1 whether the second ("blend") count counts too.
std::int32_t zanth_mesh_queue_emit(std::uint8_t* rdram, vexil_context* ctx);
// Host table entry 98: counts a frame end and raises the matrix-reset mark to the game's count.
std::int32_t zanth_gfx_frame_end(std::uint8_t* rdram, vexil_context* ctx);

} // namespace zanth

namespace zanth::drawdist {

// Frame ends seen, for the world-item pass's course-start detection.
std::uint32_t frame_ends();

} // namespace zanth::drawdist
