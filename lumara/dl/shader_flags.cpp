/*
 * Condenses the state of one draw call into the bits that select and steer its shader.
 * classifyBlender reduces the two other mode words to a fast path flag and a special code, and
 * shaderFlags packs such a code together with tile, filter, combiner and user settings into one
 * word. Neither function keeps state between calls, so the result depends only on the arguments
 * and the tile arrays and configurations they point to.
 */
#include "lumara/dl/shader_flags.h"

#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/user_configuration.h"
#include "lumara/frame/color_packing.h"
#include "lumara/dl/blender_emulation.h"
#include "lumara/dl/combiner_inputs.h"
#include "lumara/frame/projection.h"
#include "lumara/shaders/shader_description.h"

namespace Lumara {

namespace {

enum CycleType : uint32_t { OneCycle = 0, TwoCycle = 1, Copy = 2, Fill = 3 };

constexpr uint32_t textureLODBit = 1u << 16;

// The cycle type sits in bits 20 and 21, so a high word of 0x00100000 yields 1, TwoCycle.
uint32_t cycleType(uint32_t otherModeH) {
    return (otherModeH >> 20) & 3;
}

// A tile's clamp and mirror modes (clamp added without a mask), format and size.
bool sameLevel(const RDPTile& a, const RDPTile& b) {
    return a.cms == b.cms && a.cmt == b.cmt && a.fmt == b.fmt && a.siz == b.siz;
}

// Each value is masked before it is shifted, so an oversized one cannot spill into its neighbour's
// bits.
uint32_t tileFields(const RDPTile& first, const RDPTile& second) {
    using namespace RenderFlag;
    return (first.cms & clampMirrorMask) << tile0ClampMirrorSShift |
           (first.cmt & clampMirrorMask) << tile0ClampMirrorTShift |
           (second.cms & clampMirrorMask) << tile1ClampMirrorSShift |
           (second.cmt & clampMirrorMask) << tile1ClampMirrorTShift |
           (first.samplerIndex & samplerMask) << tile0SamplerShift |
           (second.samplerIndex & samplerMask) << tile1SamplerShift;
}

} // namespace

BlenderClass classifyBlender(uint32_t l, uint32_t h) {
    const BlenderEmulation emulation(l, h);
    return {emulation.simpleEmulation, emulation.approximation};
}

uint32_t shaderFlags(const DrawCall& drawCall, const ShaderFlagInputs& inputs, uint32_t blenderSpecialCode) {
    using namespace RenderFlag;
    const uint32_t h = drawCall.otherModeH;
    const bool rsp = inputs.projectionType == Projection::Perspective ||
                     inputs.projectionType == Projection::Orthographic;
    const bool rect = inputs.projectionType == Projection::Rectangle;
    uint32_t flags = 0;
    if (rect) flags |= Rect;
    // Draw calls outside the two RSP projections, rectangles among them, always get NoDepthClip
    // and SmoothShade and never Culling, whatever their geometry mode says.
    if (!rsp || drawCall.noNearClipping) flags |= NoDepthClip;
    if (rsp && (drawCall.geometryMode & drawCall.cullMask) != 0) flags |= Culling;
    if (!rsp || (drawCall.geometryMode & drawCall.shadingSmoothMask) != 0) flags |= SmoothShade;

    // Bits 1 and 2 of the extended flags override the user's filter: 2 forces linear filtering, 1
    // does so only for draw calls whose other mode asks for bilinear, and other values leave the
    // choice to the user setting. Extended flags of 4 thus give mode 2.
    const uint32_t filterMode = (drawCall.extendedFlags >> 1) & 3;
    const bool bilinear = ((h >> 12) & 3) == 2;
    if (!inputs.user->threePointFiltering || filterMode == 2 || (filterMode == 1 && bilinear)) {
        flags |= LinearFiltering;
    }
    flags |= (blenderSpecialCode & blenderPathMask) << blenderPathShift;

    const bool lod = (h & textureLODBit) != 0;
    if (drawCall.tileCount > 0) {
        const RDPTile* tiles = inputs.rdpTiles + drawCall.tileIndex;
        for (uint32_t i = 0; i < drawCall.tileCount; i++) {
            // One tile that exceeds TMEM is enough to mark the whole draw call.
            if (inputs.callTiles[drawCall.tileIndex + i].exceedsTMEM) flags |= TileLoadMarked;
        }
        bool uniform = true;
        // Tiles are compared only under texture LOD. Without it the draw call counts as uniform
        // even if its tiles differ, because the first two each get their own fields below.
        if (lod && drawCall.tileCount >= 2) {
            for (uint32_t i = 1; i < drawCall.tileCount; i++) uniform = uniform && sameLevel(tiles[0], tiles[i]);
        }
        if (!uniform) {
            // No tile fields are written here, so those bits stay zero and hold no tile's real
            // modes.
            flags |= TilesNotUniform;
        } else {
            // With LOD, or with a single tile, the first tile fills both slots; reading tiles[1]
            // with a tileCount of 1 would go past this draw call's tiles.
            const bool ownSecond = drawCall.tileCount >= 2 && !lod;
            flags |= tileFields(tiles[0], ownSecond ? tiles[1] : tiles[0]);
        }
    }

    const uint64_t combine = uint64_t{drawCall.combineL} | uint64_t{drawCall.combineH} << 32;
    const bool oneCycle = cycleType(h) == OneCycle;
    if (combinerUsesTexel(combine, h, 0, oneCycle)) flags |= UsesTexel0;
    if (combinerUsesTexel(combine, h, 1, oneCycle)) flags |= UsesTexel1;

    // Only rectangles can lose this flag; every other draw call is upscaled.
    bool upscale = true;
    if (rect) {
        const UserConfiguration::Upscale2D mode = inputs.user->upscale2D;
        upscale = mode == UserConfiguration::Upscale2D::All || (drawCall.extendedFlags & 1) != 0 ||
                  (mode == UserConfiguration::Upscale2D::ScaledOnly && !TexRect::isUnitScale(drawCall));
    }
    if (upscale) flags |= Upscale;
    if (lod && (inputs.enhancement->scaleLOD || (drawCall.extendedFlags & 8) != 0)) flags |= TextureLOD;
    if (inputs.hdr) flags |= HighColorTargets;
    flags |= (inputs.multisamplingLevel & stateModeMask) << stateModeShift;
    return flags;
}

} // namespace Lumara
