// The presets' pass over a finished workload: every draw call's material set to the renderer's
// defaults, its key matched against the draw-call library, the matching material presets applied with
// their lights, and its material appended to the workload's material array.
#pragma once

#include "lumara/frame/draw_call.h"
#include "lumara/frame/draw_call_tile.h"
#include "lumara/frame/workload.h"
#include "lumara/presets/draw_call_key.h"
#include "lumara/presets/preset_libraries.h"

#include <cstddef>
#include <vector>

namespace Lumara {

// The most lights the workload's light list takes from presets in one frame; the grouping copies
// the list into every perspective projection, so it is bounded.
constexpr size_t workloadPresetLightCapacity = 4096;

// The key of a draw call: its shader words and geometry mode, and the TMEM hash of each of its tiles
// (taken from `tiles` at the call's tile index) at the tile's position, except for tiles sampled from
// a framebuffer tile copy, which leave 0 there. Tiles past the end of `tiles` count as missing.
DrawCallKey drawCallKey(const DrawCall& drawCall, const std::vector<DrawCallTile>& tiles);

// Runs the pass over the pairs in use, in order; the diffuse mix is the draw calls' default
// rspLightDiffuseMix. A draw call's lights are placed at the translation of its highest world
// transform (none when it has no triangle). Returns how many preset lights were dropped because the
// workload's light list was full.
size_t applyDrawCallPresets(Workload& workload, PresetLibraries& libraries, float rspLightDiffuseMix);

} // namespace Lumara
