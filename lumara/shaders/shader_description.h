// The key of one raster shader: the five 32-bit words that decide how a draw call is shaded and
// blended. Shader programs see them as the structure RenderParams: the raster shaders take them as
// specialisation constants (Vulkan) or as generated text (Direct3D 12), the ubershader reads them per
// draw from a buffer, and the shader cache keys its maps by their hash.
#pragma once

#include "ferrin/render_records.h"

#include <array>
#include <cstdint>
#include <string>

namespace Lumara {

// The renderer's own bits of the flags word (RenderFlags), as the end of a frame fills them.
namespace RenderFlag {
enum Bits : uint32_t {
    Rect = 1u << 0,             // the draw comes from a rectangle
    NoDepthClip = 1u << 1,      // depth clipping off
    Culling = 1u << 2,          // culling on (geometry of the geometry processor)
    SmoothShade = 1u << 3,      // no separate flat colour
    LinearFiltering = 1u << 4,  // linear texture filtering
    TilesNotUniform = 1u << 7,  // the tiles differ; the per-tile fields are then 0
    TileLoadMarked = 1u << 8,   // a per-tile texture-load record carries the display-list side's mark
    UsesTexel0 = 1u << 17,      // the combiner reads the first texel
    UsesTexel1 = 1u << 18,      // the combiner reads the second texel
    Upscale = 1u << 27,         // drawn at the upscaled resolution
    TextureLOD = 1u << 28,      // texture level of detail
    HighColorTargets = 1u << 29 // colour targets of 16 bits per channel
};

// Multi-bit fields: value = (flags >> shift) & mask.
inline constexpr uint32_t blenderPathShift = 5; // 0 none, 1 or 2 a fast path
inline constexpr uint32_t blenderPathMask = 0x3;
// Clamp and mirror modes of a tile in one direction (two bits each): first tile S and T, second tile
// S and T.
inline constexpr uint32_t tile0ClampMirrorSShift = 9;
inline constexpr uint32_t tile0ClampMirrorTShift = 11;
inline constexpr uint32_t tile1ClampMirrorSShift = 13;
inline constexpr uint32_t tile1ClampMirrorTShift = 15;
inline constexpr uint32_t clampMirrorMask = 0x3;
// Native sampler index of the first and the second tile (four bits each).
inline constexpr uint32_t tile0SamplerShift = 19;
inline constexpr uint32_t tile1SamplerShift = 23;
inline constexpr uint32_t samplerMask = 0xF;
// A two-bit mode of the display-list state, copied per draw.
inline constexpr uint32_t stateModeShift = 30;
inline constexpr uint32_t stateModeMask = 0x3;
} // namespace RenderFlag

// The SpecIds under which specialisable modules declare the words; vertex modules declare only
// OtherModeL, OtherModeH and Flags.
namespace RenderParamsSpecId {
enum : uint32_t {
    OtherModeL = 0,     // rpOtherModeL
    OtherModeH = 1,     // rpOtherModeH
    ColorCombinerL = 2, // rpColorCombinerL
    ColorCombinerH = 3, // rpColorCombinerH
    Flags = 4           // rpFlagsValue
};
} // namespace RenderParamsSpecId

struct ShaderDescription {
    uint32_t ccL = 0;   // colour-combiner mode, low word
    uint32_t ccH = 0;   // colour-combiner mode, high word
    uint32_t omL = 0;   // other mode, low word: blender, depth and coverage bits
    uint32_t omH = 0;   // other mode, high word: cycle type, filtering, texture LOD and the rest
    uint32_t flags = 0; // RenderFlag bits

    // XXH3-64 (seed 0) of the five words in order, the shader cache's key.
    uint64_t hash() const;

    // HLSL statements that declare a RenderParams named rp and fill it, with no separators:
    // "RenderParams rp;rp.omL = 1U;rp.omH = 2U;rp.ccL = 3U;rp.ccH = 4U;rp.flags = 5;".
    std::string toRenderParamsText() const;

    // The five words as specialisation constants, in SpecId order.
    std::array<ferrin::RenderSpecConstant, 5> specConstants() const;

    bool operator==(const ShaderDescription&) const = default;
};

static_assert(sizeof(ShaderDescription) == 20);

} // namespace Lumara
