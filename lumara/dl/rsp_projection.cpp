// The projection records of the workload: the current projection split into view, projection and
// view-projection matrices with the adjust matrices taken back out, its viewport and clip ratios,
// and its place in the current framebuffer pair.
#include "lumara/frame/matrix_math.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"

#include <cmath>

namespace Lumara {

uint32_t RSP::projectionKind() const {
    const Matrix4& part = projectionPartStack[projectionStackSize - 1];
    return part.at(3, 3) == 0.0f && std::fabs(part.at(1, 1)) > 1e-6f ? Projection::Perspective
                                                                     : Projection::Orthographic;
}

void RSP::addProjection(uint32_t kind) {
    Workload& workload = state->workload();
    if (projectionGroupChanged) {
        projectionGroupIndex = static_cast<uint32_t>(workload.transformGroups.size());
        workload.transformGroups.push_back(projectionGroupStack[projectionGroupStackSize - 1]);
        projectionGroupChanged = false;
    }
    if (projectionChanged || viewportChanged) {
        // World transforms carry the adjust matrices; taking their inverses out here keeps
        // world transform x view-projection equal to modelview x projection.
        const int32_t top = projectionStackSize - 1;
        projectionIndex = static_cast<uint16_t>(workload.viewMatrices.size());
        workload.addressMap.emplace(projectionPhysicalAddress[top],
                                    static_cast<uint32_t>(workload.viewProjGroups.size()));
        workload.viewMatrices.push_back(multiplyMatrix(invViewAdjust, projectionViewStack[top]));
        workload.projMatrices.push_back(multiplyMatrix(invProjectionAdjust, projectionPartStack[top]));
        workload.viewProjMatrices.push_back(multiplyMatrix(invCombinedAdjust, projectionStack[top]));
        workload.viewProjGroups.push_back(projectionGroupIndex);
        const Viewport& viewport = viewportStack[viewportStackSize - 1];
        Lumara::Viewport record;
        std::copy_n(viewport.scale, 3, record.scale);
        std::copy_n(viewport.translate, 3, record.translate);
        workload.viewports.push_back(record);
        workload.viewportOrigins.push_back(static_cast<int16_t>(viewportOrigins[viewportStackSize - 1]));
        workload.viewportClipRatios.insert(workload.viewportClipRatios.end(), clipRatios.begin(),
                                           clipRatios.end());
        projectionChanged = false;
        viewportChanged = false;
    }
    projectionPairIndex =
        static_cast<int32_t>(state->currentFramebufferPair().addProjection(projectionIndex, kind));
}

} // namespace Lumara
