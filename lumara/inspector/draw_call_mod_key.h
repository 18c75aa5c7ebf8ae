// The key that "Create draw call mod" hands to the draw-call preset editor: the draw call's tile
// hashes by position and its combiner, other-mode and geometry words.
#pragma once

#include "lumara/presets/draw_call_key.h"

namespace Lumara {

class Workload;
struct DrawCall;

// Tiles whose hash is 0 leave 0 at their position; a tile sampled from a framebuffer tile copy gives
// its tile-copy id. At most eight tiles count; tiles past the workload's tile list are left at 0.
DrawCallKey drawCallModKey(const Workload& workload, const DrawCall& call);

} // namespace Lumara
