// What the end of a frame decides once per draw call so that the raster shaders need not: whether
// the blender has a fast path (and which special code it takes), and the flags word of the draw
// call's shader description.
#pragma once

#include "lumara/frame/draw_call.h"
#include "lumara/frame/draw_call_tile.h"
#include "lumara/frame/draw_data_records.h"

#include <cstdint>

namespace Lumara {

struct EnhancementConfiguration;
struct UserConfiguration;

struct BlenderClass {
    bool fastPath = true;
    uint32_t specialCode = 0; // 0, 1 or 2
};

// The blender of the other mode's low word under the cycle type of its high word.
BlenderClass classifyBlender(uint32_t otherModeL, uint32_t otherModeH);

// What the flags word reads besides the draw call itself.
struct ShaderFlagInputs {
    uint32_t projectionType = 0;
    const DrawCallTile* callTiles = nullptr; // the draw call's tiles, tileCount of each
    const RDPTile* rdpTiles = nullptr;
    const UserConfiguration* user = nullptr;
    const EnhancementConfiguration* enhancement = nullptr;
    bool hdr = false;
    uint32_t multisamplingLevel = 0;
};

// The flags word of a draw call's shader description; the blender's special code sits in bits 5-6.
uint32_t shaderFlags(const DrawCall& drawCall, const ShaderFlagInputs& inputs, uint32_t blenderSpecialCode);

} // namespace Lumara
