/*
 * Cuts the frame's pairs at the viewed one, then passes a single draw-call budget down the
 * remaining pairs in order until it is spent.
 */
#include "lumara/frame/view_limits.h"

#include "lumara/frame/workload.h"

#include <algorithm>

namespace Lumara {

ViewLimits viewLimits(const Workload& workload) {
    ViewLimits limits;
    const uint32_t pairs = std::min<uint32_t>(workload.pairCount, workload.framebufferPairs.size());
    const int32_t lastPair = workload.inspectorView.lastPair;
    // The viewed index is inclusive, hence the + 1.
    limits.pairCount = lastPair < 0 ? pairs : std::min(pairs, static_cast<uint32_t>(lastPair) + 1);
    const int32_t lastDrawCall = workload.inspectorView.lastDrawCall;
    uint64_t budget = lastDrawCall < 0 ? UINT64_MAX : static_cast<uint64_t>(lastDrawCall) + 1;
    limits.pairDrawCalls.resize(limits.pairCount);
    // A last draw call of 4 gives a budget of 5, so pairs of 3, 4 and 2 calls render 3, 2 and 0.
    for (uint32_t i = 0; i < limits.pairCount; i++) {
        const uint32_t drawn =
            static_cast<uint32_t>(std::min<uint64_t>(workload.framebufferPairs[i].drawCallCount, budget));
        limits.pairDrawCalls[i] = drawn;
        budget -= drawn;
    }
    return limits;
}

} // namespace Lumara
