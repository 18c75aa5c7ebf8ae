/*
 * Reuses a projection's lists from frame to frame: reset zeroes the counts and leaves the vectors
 * alone, and the adders overwrite old slots, so entries at or past a count are stale.
 */
#include "lumara/frame/projection.h"

#include "lumara/frame/reused_list.h"

namespace Lumara {

void Projection::reset() {
    type = 0;
    transformIndex = 0;
    drawCallCount = 0;
    lightCount = 0;
    ungroupedLightCount = notGrouped;
    scissor.reset();
    lightList.reset();
}

void Projection::addDrawCall(const DrawCall& drawCall) {
    takeNextSlot(drawCalls, drawCallCount) = drawCall;
    if (!drawCall.scissor.isEmpty()) scissor.merge(drawCall.scissor);
}

void Projection::addLight(const LightRecord& record) {
    takeNextSlot(lights, lightCount) = record;
}

// With 2 lights of its own and 3 handed over, the first call records 2 and the next cuts the count
// from 5 back to 2.
void Projection::restoreUngroupedLights() {
    if (ungroupedLightCount == notGrouped)
        ungroupedLightCount = lightCount;
    else
        lightCount = ungroupedLightCount;
}

const char* projectionTypeName(uint32_t type) {
    switch (type) {
    case Projection::Perspective:
        return "Perspective";
    case Projection::Orthographic:
        return "Orthographic";
    case Projection::Rectangle:
        return "Rectangle";
    case Projection::Triangle:
        return "Triangle";
    default:
        return "Unknown";
    }
}

} // namespace Lumara
