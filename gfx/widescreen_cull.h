// The wide-screen hooks of the game's view: host table entry 88 widens the cull planes that the game
// derives from its 4:3 frustum by the screen's width factor, entry 87 gives the game's frustum the
// far plane of the extended draw distance. Both call the game's own routine under a re-entry guard
// with changed inputs and put the game's values back afterwards.
#pragma once

#include "vexil/context.h"

#include <atomic>
#include <cstdint>

namespace zanth {

// The extra cull factor multiplied into the width factor; "--cull-extra" and the console word "cull"
// set it.
extern std::atomic<float> cull_extra;

// Entry 88, at the entry of the game's View_ComputeCullPlanes (a0: the view).
std::int32_t zanth_widen_cull_planes(std::uint8_t* rdram, vexil_context* ctx);
// Entry 87, at the entry of the game's View_SetFrustum (a0: the view, a1..a3: left, right, bottom;
// top, near and far at sp+0x10, +0x14, +0x18).
std::int32_t zanth_view_set_frustum(std::uint8_t* rdram, vexil_context* ctx);

} // namespace zanth

namespace zanth::widescreen {

// A 3D view is on screen: the game computed its cull planes during this frame or the five before.
bool view_active();

// Back to the start-up state: no 3D view seen, neither the widened-planes line nor any frustum line
// printed yet.
void reset_view_hooks();

// Hands entries 87 and 88 to the runtime's host table and sets the extra cull factor from the launch
// options. Called once at start-up.
void install_hooks();

} // namespace zanth::widescreen
