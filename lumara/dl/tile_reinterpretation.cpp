// A tile that samples a tile copy in another pixel size or format, or through a palette, samples a
// reinterpretation of that copy instead: a tile copy of its own, made by a ReinterpretTile operation
// at the start of the pair. Reads of the same source in the same way share one per frame.
#include "lumara/app/enhancement_configuration.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"
#include "lumara/textures/texture_cache.h"

#include <xxhash.h>

namespace Lumara {

namespace {

// How a reinterpretation reads its source; hashed whole, so every byte is a field.
struct ReinterpretationKey {
    uint64_t sourceId = 0;
    uint64_t tlutHash = 0;
    uint8_t sourceSiz = 0;
    uint8_t sourceFmt = 0;
    uint8_t ulScale[2] = {1, 1}; // S, T
    int32_t texelShift[2] = {0, 0};
    int32_t texelMask[2] = {-1, -1};
    uint8_t destinationSiz = 0;
    uint8_t destinationFmt = 0;
    uint8_t zero[2] = {};
};

static_assert(sizeof(ReinterpretationKey) == 40);

constexpr uint16_t paletteStart = 2048;

} // namespace

void State::reinterpretTileCopy(Workload& current, FramebufferPair& pair, const DrawCall& call,
                                DrawCallTile& callTile, const TextureSource& source) {
    const TileDescriptor& tile = callTile.tile;
    ReinterpretationKey key;
    key.sourceId = callTile.texture;
    key.sourceSiz = callTile.tileCopySiz;
    key.sourceFmt = callTile.tileCopyFmt;
    key.destinationSiz = tile.siz;
    key.destinationFmt = tile.fmt;

    // A rectangle that steps m narrower texels per pixel, m a power of two, from a whole texel reads
    // only every m-th of them: the copy is read m apart from the tile's first texel.
    const int32_t steps = call.dsdx >> 10;
    const bool wholeSteps =
        call.dsdx > 0 && (call.dsdx & 0x3FF) == 0 && steps >= 2 && (steps & (steps - 1)) == 0;
    if (tile.siz < callTile.tileCopySiz && wholeSteps && (tile.uls & 3) == 0) {
        const uint32_t firstTexel = tile.uls >> 2;
        key.texelMask[0] = -steps;
        key.texelShift[0] = static_cast<int32_t>(firstTexel % static_cast<uint32_t>(steps));
        const bool fixULS =
            ext.enhancementConfig != nullptr && ext.enhancementConfig->reinterpretationFixULS != 0;
        if (fixULS && (1u << (callTile.tileCopySiz - tile.siz)) >= firstTexel) key.ulScale[0] = 0;
    }
    if (callTile.tlut != 0 && ext.textureCache != nullptr) {
        // The palette as TMEM holds it: 256 entries, or the tile's 16 for 4-bit texels.
        const bool fourBit = tile.siz == 0;
        const uint16_t offset =
            static_cast<uint16_t>(fourBit ? paletteStart + tile.palette * 128u : paletteStart);
        const uint16_t bytes = fourBit ? 256 : 2048;
        key.tlutHash = textureManager.uploadTMEMBytes(
            source, tile, *ext.textureCache, current.submissionFrame, offset, bytes, 0, 0, callTile.tlut);
    }

    const uint64_t digest = XXH3_64bits(&key, sizeof key);
    uint64_t id = framebufferManager.findReinterpretation(digest);
    if (id == 0) {
        id = framebufferManager.acquireTileCopyId(callTile.tileCopyWidth, callTile.tileCopyHeight);
        FramebufferOperation::ReinterpretTileOperands operands;
        operands.sourceTileCopyId = key.sourceId;
        operands.sourceSiz = key.sourceSiz;
        operands.sourceFmt = key.sourceFmt;
        operands.destinationTileCopyId = id;
        operands.destinationSiz = key.destinationSiz;
        operands.destinationFmt = key.destinationFmt;
        operands.ulScaleS = key.ulScale[0];
        operands.ulScaleT = 1;
        operands.texelShift[0] = static_cast<uint32_t>(key.texelShift[0]);
        operands.texelShift[1] = static_cast<uint32_t>(key.texelShift[1]);
        operands.texelMask[0] = static_cast<uint32_t>(key.texelMask[0]);
        operands.texelMask[1] = static_cast<uint32_t>(key.texelMask[1]);
        operands.tlutHash = key.tlutHash;
        operands.tlutType = callTile.tlut;
        operands.palette = tile.siz == 0 ? static_cast<uint8_t>(tile.palette & 15u) : 0;
        FramebufferOperation operation;
        FramebufferManager::makeReinterpretTileOperation(operation, operands);
        pair.startOperations.push_back(operation);
        framebufferManager.recordReinterpretation(digest, id);
    }
    callTile.texture = id;
}

} // namespace Lumara
