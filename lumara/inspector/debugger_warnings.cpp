// Choosing a warning in the debugger window opens the path to what it names.
#include "lumara/inspector/debugger.h"

#include "lumara/frame/workload.h"

#include <algorithm>

namespace Lumara {

namespace {

// Turns a chosen warning into the focus fields that the debugger's tree reads to open nodes. A
// blender warning already carries its pair, projection and call. The other kinds give only an
// index into the load operations or tiles, so the workload is searched for a call whose range
// holds it.
bool holds(uint32_t first, uint32_t count, uint32_t index) {
    return index >= first && static_cast<uint64_t>(index) < static_cast<uint64_t>(first) + count;
}

} // namespace

void Debugger::focusWarning(const Workload& workload, uint32_t warningIndex) {
    if (warningIndex >= workload.warnings.size()) return;
    const Workload::Warning& warning = workload.warnings[warningIndex];
    if (warning.kind == Workload::Warning::BlenderWithoutFastPath) {
        focusCall = {static_cast<uint32_t>(warning.position[0]), static_cast<uint32_t>(warning.position[1]),
                     static_cast<uint32_t>(warning.position[2])};
        // The warning names a call as a whole, so -1 clears any load operation or tile focused
        // earlier.
        focusLoadOperation = -1;
        focusTile = -1;
        focusRequested = true;
        return;
    }
    const bool load = warning.kind == Workload::Warning::LoadOperation;
    const uint32_t pairCount = std::min<uint32_t>(workload.pairCount, workload.framebufferPairs.size());
    for (uint32_t f = 0; f < pairCount; f++) {
        const FramebufferPair& pair = workload.framebufferPairs[f];
        const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, pair.projections.size());
        for (uint32_t c = 0; c < projectionCount; c++) {
            const Projection& projection = pair.projections[c];
            const uint32_t callCount =
                std::min<uint32_t>(projection.drawCallCount, projection.drawCalls.size());
            for (uint32_t d = 0; d < callCount; d++) {
                const DrawCall& call = projection.drawCalls[d];
                // With loadIndex 10 and loadCount 3, indices 10 to 12 match; a count of 0 matches
                // nothing.
                const bool named = load ? holds(call.loadIndex, call.loadCount, warning.index)
                                        : holds(call.tileIndex, call.tileCount, warning.index);
                if (!named) continue;
                (load ? focusLoadOperation : focusTile) = static_cast<int32_t>(warning.index);
                focusCall = {f, c, d};
                // The request is raised only on a match, so an index that no call holds raises
                // none.
                focusRequested = true;
            }
        }
    }
}

} // namespace Lumara
