/*
 * Builds the key by copying texture hashes from the workload's tile list, position by position,
 * followed by the draw call's mode words.
 */
#include "lumara/inspector/draw_call_mod_key.h"

#include "lumara/frame/draw_call.h"
#include "lumara/frame/workload.h"

#include <algorithm>

namespace Lumara {

DrawCallKey drawCallModKey(const Workload& workload, const DrawCall& call) {
    DrawCallKey key;
    const uint32_t tiles = std::min<uint32_t>(call.tileCount, static_cast<uint32_t>(key.tmemHashes.size()));
    for (uint32_t i = 0; i < tiles; i++) {
        // Added in 64 bits so that a large tileIndex fails the bounds test instead of wrapping to
        // an entry near the list's start.
        const uint64_t index = static_cast<uint64_t>(call.tileIndex) + i;
        if (index < workload.drawCallTiles.size() && workload.drawCallTiles[index].texture != 0) {
            key.tmemHashes[i] = workload.drawCallTiles[index].texture;
        }
    }
    key.combineL = call.combineL;
    key.combineH = call.combineH;
    key.otherModeL = call.otherModeL;
    key.otherModeH = call.otherModeH;
    key.geometryMode = call.geometryMode;
    return key;
}

} // namespace Lumara
