// The draw calls of a framebuffer pair that share one projection transform and drawing path, with
// the lights gathered for them. Its lists keep their storage from frame to frame (reused_list.h).
#pragma once

#include "lumara/frame/draw_call.h"
#include "lumara/frame/fixed_rect.h"
#include "lumara/frame/light_list.h"
#include "lumara/frame/light_record.h"

#include <cstdint>
#include <vector>

namespace Lumara {

struct Projection {
    enum Type : uint32_t { Perspective = 1, Orthographic = 2, Rectangle = 3, Triangle = 4 };
    static constexpr uint32_t notGrouped = UINT32_MAX;

    uint32_t type = 0;
    uint32_t transformIndex = 0; // in the workload's transform arrays; 0 for rectangles and triangles
    std::vector<DrawCall> drawCalls;
    uint32_t drawCallCount = 0;
    LightList lightList;             // gathered while the draw calls were closed
    std::vector<LightRecord> lights; // picked or handed over at the end of the frame
    uint32_t lightCount = 0;
    // The light count before the grouping first handed the workload's lights over; a workload that
    // is grouped again (repeated while paused) starts from it, so its lights are not appended twice.
    uint32_t ungroupedLightCount = notGrouped;
    FixedRect scissor; // union of the draw calls' non-empty scissors

    void reset();
    // Copies the call into the next slot and merges its scissor when that is not empty.
    void addDrawCall(const DrawCall& drawCall);
    void addLight(const LightRecord& record);
    // Back to the lights it had before its first grouping (remembering them on the first call).
    void restoreUngroupedLights();
    // Geometry from the geometry processor (perspective or orthographic).
    bool usesRSP() const { return type == Perspective || type == Orthographic; }
};

// "Perspective", "Orthographic", "Rectangle", "Triangle", else "Unknown".
const char* projectionTypeName(uint32_t type);

} // namespace Lumara
