// Display-list branches on a loaded vertex's depth or w, which games use to skip what lies too far
// away; the enhancement settings or an extended command can force every such branch.
#include "lumara/app/enhancement_configuration.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"

namespace Lumara {

void RSP::branch(uint32_t address, DisplayList** cursor) const {
    const uint32_t offset = fromSegmentedMasked(address);
    if (!readable(offset, sizeof(uint64_t))) return;
    // The command loop steps one command on after every handler.
    *cursor = reinterpret_cast<DisplayList*>(state->fromRDRAM(offset) - sizeof(uint64_t));
}

void RSP::branchZ(uint32_t address, uint16_t slot, uint32_t depthValue, DisplayList** cursor) {
    const EnhancementConfiguration* enhancement = state->ext.enhancementConfig;
    if (!forceBranch && !(enhancement != nullptr && enhancement->forceBranch)) {
        uint64_t vertex;
        if (!slotVertex(slot, vertex)) return;
        // The command's depth is 16.16; screen z is in the console's depth units divided by 1,024.
        if (!(depthValue / 65536.0 > 1024.0 * state->workload().screenPositions[vertex].z)) return;
    }
    branch(address, cursor);
}

void RSP::branchW(uint32_t address, uint16_t slot, uint32_t wValue, DisplayList** cursor) {
    const EnhancementConfiguration* enhancement = state->ext.enhancementConfig;
    if (!forceBranch && !(enhancement != nullptr && enhancement->forceBranch)) {
        uint64_t vertex;
        if (!slotVertex(slot, vertex)) return;
        if (!(state->workload().clipPositions[vertex].w < static_cast<float>(wValue))) return;
    }
    branch(address, cursor);
}

} // namespace Lumara
