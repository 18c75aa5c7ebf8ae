// The interpolation tag of a matrix: which interpolation id it carries and how its motion between
// two frames is blended. World transforms and view-projections refer to one by index (20 bytes).
#pragma once

#include <cstdint>

namespace Lumara {

struct TransformGroup {
    static constexpr uint32_t neverInterpolated = 0;
    static constexpr uint32_t automaticId = 0xFFFFFFFF;

    uint32_t id = 0; // 0 never interpolated, 0xFFFFFFFF automatic, else an explicit id
    uint8_t decompose = 0;
    uint8_t translationMode = 0; // 0 off, 1 on, 2 while the motion is continuous
    uint8_t rotationMode = 0;
    uint8_t scaleMode = 0;
    uint8_t skewMode = 0;
    uint8_t perspectiveMode = 0;
    uint8_t vertexMode = 0;
    uint8_t texcoordMode = 0;
    uint8_t tileMode = 0;
    uint8_t extraMode = 0;
    uint8_t drawCallMatching = 0;
    uint8_t aspectMode = 0;
    uint8_t editable = 0;

    // What a transform that no command tagged carries.
    static TransformGroup automatic() {
        return TransformGroup{automaticId, 1, 2, 2, 2, 2, 2, 0, 0, 2, 2, 1, 0, 0};
    }
};

static_assert(sizeof(TransformGroup) == 20);

} // namespace Lumara
