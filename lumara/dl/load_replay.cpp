// The end of a frame's replay of the texture-memory loads, pair by pair: each load is carried out
// again on TMEM so that what every tile samples is in TMEM when its draw call's tiles are settled,
// and each tile that samples TMEM is named by its hash and requested from the texture cache; a tile
// that samples a tile copy keeps it, or takes the copy's reinterpretation when it reads it in another
// pixel size or format.
#include "lumara/dl/state.h"
#include "lumara/dl/tile_textures.h"
#include "lumara/frame/workload.h"
#include "lumara/textures/texture_cache.h"

namespace Lumara {

TextureSource State::textureSource() const {
    TextureSource source;
    source.tmem = rdp->tmem.data();
    source.rdram = rdram;
    source.rdramSize = rdramSize;
    source.loadsByTMEMAddress = rdp->loadsByTMEMAddress.data();
    source.dumpFolder = &textureDumpFolder;
    return source;
}

void State::replayLoadOperations(Workload& current, FramebufferPair& pair, uint32_t& loadCursor,
                                 uint32_t& tileCursor) {
    const TextureSource source = textureSource();
    for (uint32_t p = 0; p < pair.projectionCount; p++) {
        const Projection& projection = pair.projections[p];
        for (uint32_t c = 0; c < projection.drawCallCount; c++) {
            const DrawCall& call = projection.drawCalls[c];
            const uint64_t loadEnd = std::min<uint64_t>(uint64_t{call.loadIndex} + call.loadCount,
                                                        current.loadOperations.size());
            for (; loadCursor < loadEnd; loadCursor++) {
                const LoadOperation& load = current.loadOperations[loadCursor];
                rdp->loadsByTMEMAddress[load.tile.tmem % rdp->loadsByTMEMAddress.size()] = load;
                switch (load.type) {
                case LoadOperation::Tile:
                    rdp->loadTileIntoTMEM(load.tile, load.texture, false);
                    break;
                case LoadOperation::Block:
                    rdp->loadBlockIntoTMEM(load.tile, load.texture, false);
                    break;
                case LoadOperation::TLUT:
                    rdp->loadTLUTIntoTMEM(load.tile, load.texture, false);
                    break;
                default:
                    break;
                }
            }
            const uint64_t tileEnd = std::min<uint64_t>(uint64_t{call.tileIndex} + call.tileCount,
                                                        current.drawCallTiles.size());
            for (; tileCursor < tileEnd; tileCursor++) {
                DrawCallTile& callTile = current.drawCallTiles[tileCursor];
                if (!callTile.valid) continue;
                if (callTile.fromTileCopy) {
                    if (callTile.reinterpret) reinterpretTileCopy(current, pair, call, callTile, source);
                    continue;
                }
                if (ext.textureCache == nullptr) continue;
                callTile.texture =
                    requestTileTexture(textureManager, source, *ext.textureCache, current.submissionFrame, callTile);
            }
        }
    }
}

} // namespace Lumara
