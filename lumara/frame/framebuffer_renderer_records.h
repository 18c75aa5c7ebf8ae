// The GPU records of the framebuffer renderer, laid out as the raster shaders read them, and the kinds
// of its recorded instructions.
#pragma once

#include <cstdint>

namespace Lumara {

enum class InstructionKind : uint32_t {
    None = 0,
    DrawIndexed = 2,
    DrawRaw = 3,
    DrawRect = 4,
    Clear = 5,
    VertexTestZ = 6,
};

// Per draw: the draw call, its first face index and its tiles; the shaders index it by `renderIndex`.
struct RenderIndices {
    uint32_t instanceIndex = 0;
    uint32_t faceIndicesStart = 0;
    uint32_t rdpTileIndex = 0;
    uint32_t rdpTileCount = 0;
    uint32_t highlightColor = 0;
};
static_assert(sizeof(RenderIndices) == 20);

// The raster shaders' per-frame constants.
struct FrameParams {
    uint32_t frameCount = 0;
    uint32_t viewUbershaders = 0;
    float ditherNoiseStrength = 1.0f;
};
static_assert(sizeof(FrameParams) == 12);

// The push constants of one draw.
struct RasterParams {
    uint32_t renderIndex = 0;
    uint32_t padding[3] = {};
    float screenScale[2] = {1.0f, 1.0f};
    float screenOffset[2] = {0.0f, 0.0f};
};
static_assert(sizeof(RasterParams) == 32);

// A pair's constant block: the console-pixel resolution of the target and its scale.
struct FramebufferParams {
    float resolution[2] = {0.0f, 0.0f};
    float resolutionScale[2] = {1.0f, 1.0f};
    float horizontalMisalignment = 0.0f;
};
static_assert(sizeof(FramebufferParams) == 20);

} // namespace Lumara
