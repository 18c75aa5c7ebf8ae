// The names the debugger gives framebuffer pairs, projections and draw calls in its tree and its pick
// popup.
#include "lumara/inspector/debugger.h"

#include "lumara/frame/workload.h"

namespace Lumara {

std::string Debugger::framebufferPairName(uint32_t pair) {
    return "Framebuffers #" + std::to_string(pair);
}

std::string Debugger::projectionName(const Workload& workload, uint32_t pair, uint32_t projection) {
    uint32_t type = 0;
    if (pair < workload.framebufferPairs.size() &&
        projection < workload.framebufferPairs[pair].projections.size()) {
        type = workload.framebufferPairs[pair].projections[projection].type;
    }
    return std::string(projectionTypeName(type)) + " #" + std::to_string(projection);
}

std::string Debugger::drawCallLabel(const Workload& workload, const DrawCallIndices& indices) {
    return framebufferPairName(indices.pair) + " - " +
           projectionName(workload, indices.pair, indices.projection) + " - Call #" +
           std::to_string(indices.call);
}

} // namespace Lumara
