// Where the rasteriser meets framebuffers: opening and closing framebuffer pairs as the images
// change or a load reads what a pair drew, the background texture hash, and the sampled area of the
// pending draw call's tiles.
#include "lumara/app/emulator_configuration.h"
#include "lumara/dl/draw_attribute_names.h"
#include "lumara/dl/quarter_pixels.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"
#include "lumara/textures/texture_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace Lumara {

namespace {

// Whether [start, end) meets the rows [top, bottom) of an image at address with rowBytes per row.
bool meetsRows(uint32_t start, uint32_t end, uint32_t address, uint64_t rowBytes, const FixedRect& area) {
    // Row numbers and byte positions are 64-bit, so an image near the top of the 32-bit address
    // space does not wrap to a low address.
    const int64_t top = area.top(0), bottom = area.bottom(1);
    const int64_t first = int64_t{address} + static_cast<int64_t>(rowBytes) * top;
    const int64_t last = first + static_cast<int64_t>(rowBytes) * (bottom - top);
    // Both ranges exclude their end. With address 4096, 640 bytes per row and rows 10 to 20, the
    // image range is 10496 to 16896, and a load that ends at 10496 does not meet it.
    return int64_t{start} < last && first < int64_t{end};
}

} // namespace

void RDP::checkFramebufferPair() {
    if (!colorImageChanged && !depthImageChanged) {
        return;
    }
    // The order matters: the pending draw call is flushed while the old pair is still current,
    // that pair is submitted, and only then is a pair added for the new images. When both images
    // changed, the colour image is given as the reason.
    state->flush();
    state->submitFramebufferPair(colorImageChanged ? FramebufferPair::ColorImageChanged
                                                   : FramebufferPair::DepthImageChanged);
    state->workload().addFramebufferPair(colorImage.address, colorImage.fmt, colorImage.siz, colorImage.width,
                                         depthImageAddress);
    // The flags are also raised by checkFramebufferOverlap, so a new pair can be opened for images
    // that have not changed.
    colorImageChanged = false;
    depthImageChanged = false;
    mark(DrawAttribute::FramebufferPair);
}

void RDP::recordFramebufferLoad(uint32_t start, uint32_t end, uint32_t tmemWord, uint32_t words,
                                uint32_t wrapMask, uint32_t texelsPerLine, uint32_t rows, bool split,
                                bool tileFlag) {
    const EmulatorConfiguration* emulator = state->ext.emulatorConfig;
    FramebufferManager& manager = state->framebufferManager;
    Framebuffer* framebuffer = manager.findMostRecentContaining(start, end);
    if (framebuffer == nullptr || emulator == nullptr || !emulator->copyWithGPU) {
        return;
    }
    FramebufferTile tile;
    // Palette loads pass tileFlag as false, so for them no tile is attempted.
    const bool madeTile = tileFlag && manager.makeFramebufferTile(*framebuffer, start, end, texelsPerLine, rows, tile);
    const uint64_t drawnEnd = uint64_t{framebuffer->address} +
                              uint64_t{framebuffer->imageRowBytes(framebuffer->width)} * framebuffer->height;
    // The drawn range ends after width by height pixels. With 640 bytes per row and 240 rows that
    // is 153600 bytes past the address, and a load starting exactly there does not overlap.
    const bool overlap = start < drawnEnd && framebuffer->address < end;
    // The scratch list must be emptied first, or regions of an earlier load would be given this
    // load's tile in the last loop.
    loadRegions.clear();
    manager.recordTMEMLoad(framebuffer->address, tmemWord, std::min(words, TMEMWordCount), wrapMask, split, overlap,
                           madeTile ? &loadRegions : nullptr);
    if (!madeTile) {
        return;
    }
    // Copies made before the framebuffer was drawn again, or in an earlier frame, no longer serve.
    if (framebuffer->tileGeneration != manager.currentGeneration() ||
        framebuffer->tileWriteStamp != framebuffer->lastWriteId) {
        framebuffer->tileCopyIds.clear();
        // Both stamps are renewed with the clearing, so later loads of the same unchanged
        // framebuffer keep the copies made from here on.
        framebuffer->tileGeneration = manager.currentGeneration();
        framebuffer->tileWriteStamp = framebuffer->lastWriteId;
    }
    const uint64_t hash = tile.hash();
    auto found = framebuffer->tileCopyIds.find(hash);
    // Loads that read the same tile share one copy: only the first acquires an id and queues the
    // operation, and later ones find the id by the tile's hash.
    if (found == framebuffer->tileCopyIds.end()) {
        const uint64_t id = manager.acquireTileCopyId(tile.right - tile.left, tile.bottom - tile.top);
        FramebufferOperation operation;
        manager.makeTileCopyOperation(operation, id, tile);
        state->pendingFramebufferOperations.push_back(operation);
        found = framebuffer->tileCopyIds.emplace(hash, id).first;
    }
    for (TMEMRegion* region : loadRegions) {
        region->tile = tile;
        region->tileCopyId = found->second;
    }
}

void RDP::checkFramebufferOverlap(uint32_t start, uint32_t end) {
    const FramebufferPair& pair = state->currentFramebufferPair();
    if (!pair.colorArea.isNull()) {
        // The siz code counts in powers of two of half a byte. A width of 320 gives 640 bytes at
        // siz 2 and 160 at siz 0; halving last keeps the 4-bit case exact.
        const uint64_t rowBytes = (uint64_t{pair.colorImage.width} << pair.colorImage.siz) >> 1;
        if (meetsRows(start, end, pair.colorImage.address, rowBytes, pair.colorArea)) {
            // The image itself is the same, but the raised flag makes checkFramebufferPair open a
            // fresh pair before the next primitive, since this one is being submitted.
            colorImageChanged = true;
            state->flush();
            state->submitFramebufferPair(FramebufferPair::NextPairSamplesColor);
            // The pair is already submitted, so the depth test must not submit it a second time.
            return;
        }
    }
    if ((pair.depthRead || pair.depthWrite) && !pair.depthArea.isNull()) {
        // Depth takes two bytes per pixel and has no width of its own, so the colour image's width
        // sets its row length.
        const uint64_t rowBytes = uint64_t{pair.colorImage.width} * 2;
        if (meetsRows(start, end, pair.depthImageAddress, rowBytes, pair.depthArea)) {
            depthImageChanged = true;
            state->flush();
            state->submitFramebufferPair(FramebufferPair::NextPairSamplesDepth);
        }
    }
}

bool RDP::backgroundHash(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t siz,
                         uint8_t fmt, uint16_t loadMode, uint16_t palette, uint64_t* hash) {
    if (lrs < uls) {
        return false;
    }
    BackgroundSource source;
    source.tileSiz = tiles[tile & 7].siz;
    source.uls = uls;
    source.ult = ult;
    source.lrs = lrs;
    source.lrt = lrt;
    source.siz = siz;
    source.fmt = fmt;
    source.loadMode = loadMode;
    source.palette = palette;
    const std::optional<uint64_t> digest = backgroundTextureHash(textureImage, source, rdramView());
    if (!digest) {
        return false;
    }
    *hash = *digest;
    // The digest has been stored by now, so a caller can get false and still have a valid hash
    // when there is no cache or no replacement.
    return state->ext.textureCache != nullptr && state->ext.textureCache->hasReplacement(*digest);
}

bool RDP::backgroundFramebufferTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt,
                                    FramebufferTile* out) {
    const EmulatorConfiguration* emulator = state->ext.emulatorConfig;
    if (lrs < uls || emulator == nullptr || !emulator->copyWithGPU) {
        return false;
    }
    const TileDescriptor& descriptor = tiles[tile & 7];
    BackgroundSource source;
    source.tileSiz = descriptor.siz;
    source.uls = uls;
    source.ult = ult;
    source.lrs = lrs;
    source.lrt = lrt;
    const std::optional<ByteRange> range = backgroundSourceRange(textureImage, source);
    // The end is checked before the casts below, which would cut a larger value down to a wrong
    // low address.
    if (!range || range->end > UINT32_MAX) {
        return false;
    }
    const uint32_t start = static_cast<uint32_t>(range->start), end = static_cast<uint32_t>(range->end);
    // This runs before the lookup so that a pair that drew into the range is submitted before its
    // framebuffer is searched for.
    checkFramebufferOverlap(start, end);
    const Framebuffer* framebuffer = state->framebufferManager.findMostRecentContaining(start, end);
    if (framebuffer == nullptr) {
        return false;
    }
    const bool split = isSplitTile(descriptor);
    // The line field counts 64-bit words. A line of 80 gives 320 texels at siz 2, and also at siz
    // 3 for a split tile, whose halves each hold part of every texel.
    const uint32_t texelsPerLine = uint32_t{descriptor.line} << ((split ? 5 : 4) - descriptor.siz);
    // The coordinates are in quarter texels and inclusive: ult 0 and lrt 956 give 239 + 1 = 240
    // rows.
    const uint32_t rows = static_cast<uint32_t>((lrt >> 2) - (ult >> 2)) + 1; // ult <= lrt: the range exists
    return state->framebufferManager.makeFramebufferTile(*framebuffer, start, end, texelsPerLine, rows, *out);
}

void RDP::extendTileCoordinates(float s, float t) {
    const DrawCall& call = state->drawCall;
    Workload& workload = state->workload();
    const int32_t lowS = saturatingInt(s), lowT = saturatingInt(t);
    // The upper edges are rounded up so that a fractional coordinate stays inside: an s of 3.25
    // widens the area to 3 on the left and 4 on the right.
    const int32_t highS = saturatingInt(std::ceil(s)), highT = saturatingInt(std::ceil(t));
    for (uint32_t i = 0; i < call.tileCount; i++) {
        const uint64_t index = uint64_t{call.tileIndex} + i;
        if (index >= workload.drawCallTiles.size()) {
            // Indices only grow from here, so once one is past the end the remaining ones are too.
            return;
        }
        FixedRect& area = workload.drawCallTiles[index].sampleRect;
        area.ulx = std::min(area.ulx, lowS);
        area.uly = std::min(area.uly, lowT);
        area.lrx = std::max(area.lrx, highS);
        area.lry = std::max(area.lry, highT);
    }
}

} // namespace Lumara
