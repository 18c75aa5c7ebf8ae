// The end of a frame's replay of the texture-memory loads, pair by pair: each load is carried out
// again on TMEM so that what every tile samples is in TMEM when its draw call's tiles are settled.
//
// The texture manager, which hashes what a tile samples and queues its upload, and the reinterpreted
// tile copies of the framebuffer manager do not exist yet: a tile keeps its replacement hash or its
// tile copy, and the others stay without a texture until they come.
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"

namespace Lumara {

void State::replayLoadOperations(Workload& current, FramebufferPair& pair, uint32_t& loadCursor,
                                 uint32_t& tileCursor) {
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
            if (tileCursor < tileEnd) tileCursor = static_cast<uint32_t>(tileEnd);
        }
    }
}

} // namespace Lumara
