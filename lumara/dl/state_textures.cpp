// The texture part of a draw call: which tiles it samples, their descriptors as the shaders read them,
// how much of each is sampled, and which TMEM loads it depends on.
#include "lumara/app/emulator_configuration.h"
#include "lumara/dl/combiner_inputs.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"

#include <algorithm>

namespace Lumara {

namespace {

// One axis of a tile: S with masks, cms, uls, lrs; T with maskt, cmt, ult, lrt.
struct Axis {
    uint8_t mask;
    uint8_t clampMode;
    // Both edges are in quarter texels, and lr is inclusive: 0 to 124 covers 32 texels.
    uint16_t ul;
    uint16_t lr;
    uint8_t shift;

    // The mask is the power of two at which the axis repeats, so 5 gives 32. No mask gives 0xFFFF,
    // meaning unbounded, and the cap at 15 keeps the result within 16 bits.
    uint32_t maskExtent() const { return mask == 0 ? 0xFFFF : 1u << std::min<uint32_t>(mask, 15); }
    bool clamped() const { return mask == 0 || (clampMode & 2); }
    // The smaller of the repeat and clamp extents: mask 6 with a clamped range of 0 to 124 gives
    // 32, while without the clamp bit it gives 64. An lr below ul still counts as one texel.
    uint16_t sampled() const {
        const uint32_t clampExtent =
            clamped() ? static_cast<uint32_t>(std::max(1, (int32_t{lr} - int32_t{ul} + 4) / 4)) : 0xFFFF;
        return static_cast<uint16_t>(std::min(maskExtent(), clampExtent));
    }
    // A masked, clamped axis whose clamp range is not exactly the mask cannot use a plain sampler.
    bool fitsSampler() const {
        if (mask == 0 || !(clampMode & 2)) return true;
        // With mask 5 and ul 0, lr 124 gives 32 and fits, but lr 60 gives 16 and does not, as the
        // clamp would cut in before the repeat.
        return static_cast<uint16_t>(((lr + 4) >> 2) - (ul >> 2)) == static_cast<uint16_t>(maskExtent());
    }
    // Clamp added when there is no mask.
    uint32_t samplerMode() const { return clampMode | (mask == 0 ? 2u : 0u); }
    // Shifts 0 to 10 divide the coordinate and 11 to 15 multiply it: 1 gives 0.5, 15 gives 2 and
    // 11 gives 32.
    float shiftScale() const {
        const uint32_t s = shift & 15;
        return s <= 10 ? 1.0f / static_cast<float>(1u << s) : static_cast<float>(1u << (16 - s));
    }
};

// 0 wrap, 1 mirror, 2 clamp; anything else counts as wrap.
uint32_t addressMode(uint32_t mode) {
    // Mode 3, mirror with clamp, comes out as 2; only values above 3 fall back to 0.
    return mode > 3 ? 0 : mode >= 2 ? 2 : mode;
}

} // namespace

void State::setupTextures() {
    Workload& current = workload();
    const uint32_t high = drawCall.otherModeH;
    const uint64_t combine = uint64_t{drawCall.combineL} | uint64_t{drawCall.combineH} << 32;
    drawCall.tileCount = combinerTileCount(combine, high, drawCall.tileLevels);
    const bool copyWithGPU = ext.emulatorConfig != nullptr && ext.emulatorConfig->copyWithGPU;
    if (drawCall.tileCount > 0) {
        // One index serves both tile arrays, so they must stay the same length and grow together.
        drawCall.tileIndex = static_cast<uint32_t>(current.rdpTiles.size());
        const size_t tileEnd = size_t{drawCall.tileIndex} + drawCall.tileCount;
        DrawCallTile zeroTile;
        zeroTile.sampleRect = FixedRect(0, 0, 0, 0);
        current.drawCallTiles.resize(tileEnd, zeroTile);
        current.rdpTiles.resize(tileEnd, RDPTile{});
        for (uint32_t i = 0; i < drawCall.tileCount; i++) {
            // Tile numbers wrap at 8: three tiles from tile 6 are 6, 7 and 0.
            const uint32_t tileNumber = (drawCall.firstTile + i) & 7;
            const TileDescriptor& d = rdp->tiles[tileNumber];
            DrawCallTile& callTile = current.drawCallTiles[drawCall.tileIndex + i];
            RDPTile& gpuTile = current.rdpTiles[drawCall.tileIndex + i];
            // A tile without a line length is marked invalid but keeps its slot, so the tiles
            // after it stay at tileIndex + i.
            if (d.line == 0) {
                callTile.valid = 0;
                continue;
            }
            // 32-bit RGBA texels are split between the two halves of TMEM, which changes the line
            // width, the range read and its limit below.
            const bool split = d.fmt == 0 && d.siz == 3;
            const uint32_t tlut = high & 0xC000;
            callTile.valid = 1;
            callTile.tile = d;
            callTile.reinterpret = 0;
            callTile.tileCopySiz = 0;
            callTile.tileCopyFmt = 0;
            callTile.tlut = tlut;
            callTile.sampleRect = FixedRect::makeEmpty();
            const uint32_t lineShift = (split ? 5 : 4) - std::min<uint32_t>(d.siz, 4);
            callTile.lineWidth = static_cast<uint16_t>(uint32_t{d.line} << lineShift);
            const Axis s{d.masks, d.cms, d.uls, d.lrs, d.shifts};
            const Axis t{d.maskt, d.cmt, d.ult, d.lrt, d.shiftt};
            callTile.sampledWidth = s.sampled();
            callTile.sampledHeight = t.sampled();
            callTile.exceedsTMEM =
                exceedsTMEM(callTile.sampledWidth, callTile.sampledHeight, d.siz, d.line, tlut != 0 || split) ? 1
                                                                                                               : 0;

            gpuTile.fmt = d.fmt;
            gpuTile.siz = d.siz;
            gpuTile.stride = uint32_t{d.line} * 8;
            gpuTile.address = uint32_t{d.tmem} * 8;
            gpuTile.palette = d.palette;
            // The GPU tile says "no mask" with 0, unlike maskExtent, which answers 0xFFFF.
            gpuTile.maskWidth = d.masks == 0 ? 0 : s.maskExtent();
            gpuTile.maskHeight = d.maskt == 0 ? 0 : t.maskExtent();
            gpuTile.shiftScaleS = s.shiftScale();
            gpuTile.shiftScaleT = t.shiftScale();
            gpuTile.uls = d.uls;
            gpuTile.ult = d.ult;
            gpuTile.lrs = d.lrs;
            gpuTile.lrt = d.lrt;
            gpuTile.cms = s.samplerMode();
            gpuTile.cmt = t.samplerMode();
            // With texturing off, both axes collapse to their upper-left coordinate and clamp
            // there, so the whole draw reads one texel.
            if (!drawCall.textureEnabled) {
                gpuTile.lrs = gpuTile.uls;
                gpuTile.lrt = gpuTile.ult;
                gpuTile.cms |= 2;
                gpuTile.cmt |= 2;
            }
            const bool fastPath = s.fitsSampler() && t.fitsSampler();

            // The TMEM words the tile samples; split and palette tiles read the lower half only.
            uint32_t start = (tlut != 0 || split) ? (d.tmem & 0xFF) : d.tmem;
            uint32_t end = start + ((((uint32_t{callTile.sampledWidth} << std::min<uint32_t>(d.siz, 2)) >> 1) +
                                     (uint32_t{callTile.sampledHeight} - 1) * d.line * 8) >>
                                    3);
            const uint32_t limit = split ? 256 : 512;
            // A range running past the end is widened to the whole span, so the region lookup
            // misses none of the words it could touch.
            if (end > limit) {
                start = 0;
                end = limit;
            }
            const TMEMRegionAnswer region = framebufferManager.findTMEMRegion(start, end, callTile.lineWidth, d.siz,
                                                                             d.fmt, tlut != 0, d.palette);
            callTile.fromFramebufferRegion = region.fromFramebuffer ? 1 : 0;
            if (region.width != 0 && copyWithGPU) {
                callTile.fromTileCopy = 1;
                // This field holds a tile copy's id here and a replacement hash further down;
                // fromTileCopy tells which.
                callTile.texture = region.tileCopyId;
                callTile.tileCopyWidth = static_cast<uint16_t>(region.width);
                callTile.tileCopyHeight = static_cast<uint16_t>(region.height);
                callTile.tileCopySiz = region.siz;
                callTile.tileCopyFmt = region.fmt;
                // Palette tiles are reinterpreted whatever the region says, because the copy holds
                // colours rather than looked-up indices.
                callTile.reinterpret = (tlut != 0 || region.reinterpret) ? 1 : 0;
                gpuTile.samplerIndex = 0;
                continue;
            }
            callTile.fromTileCopy = 0;
            callTile.texture = rdp->replacementHashes[tileNumber];
            if (region.fromFramebuffer) {
                // Stale RDRAM would be sampled: the pairs before this one are drawn and written back first.
                currentFramebufferPair().syncRequired = true;
            }
            // Samplers 1 to 9 encode the S and T address modes: mirror with clamp is 1 + 3 * 1 + 2
            // = 6. Index 0 marks a tile that no plain sampler can serve.
            gpuTile.samplerIndex =
                fastPath ? 1 + 3 * addressMode(s.samplerMode()) + addressMode(t.samplerMode()) : 0;
        }
    }
    // Runs without tiles too, so loads are always credited to a draw call. With 10 loads recorded,
    // 7 already counted and loadCount 0, the call gets 3 from index 7; two more before another
    // setup of the same call make it 5, still from 7.
    const uint64_t loads = current.loadOperations.size();
    drawCall.loadCount += static_cast<uint32_t>(loads - current.textureSectionLoadCount);
    drawCall.loadIndex = static_cast<uint32_t>(loads - drawCall.loadCount);
    current.textureSectionLoadCount = loads;
}

} // namespace Lumara
