// The interpolation record of one paired transform: how it moved from the previous workload to the
// current one and which of its parts may be blended. Matching copies the previous workload's record
// in, updates the switches from the transform's modes and its motion, and records its decomposition;
// the upload families then ask for the transform at any weight between the previous workload (0)
// and the current one (1).
#pragma once

#include "lumara/frame/matrix_math.h"

#include <cstdint>

namespace Lumara {

struct TransformInterpolation {
    // Steps that turn away from the last one by more than this are not continuous.
    static constexpr float continuityFloor = 1e-6f;

    DecomposedMatrix decomposition[2]; // previous and current; currentSlot says which is current
    Float4 translationDelta;           // the last translation step, or zero
    float rotationAngle = 0.0f;        // radians, recorded with rotation mode 2
    uint8_t currentSlot = 0;
    bool interpolateTranslation = false;
    bool interpolateRotation = false;
    bool interpolateScale = false;
    bool interpolateSkew = false;
    bool interpolatePerspective = false;
    bool useDecomposition = true;
    uint32_t prevIndex = 0; // of the previous transform, set by matching
    bool paired = false;

    // Everything but prevIndex and paired back to a fresh record.
    void reset();
    // Takes the history of the previous workload's record: everything but prevIndex and paired.
    void copyHistory(const TransformInterpolation& previous);

    // Mode 0 off, 1 on, 2 on while the motion is continuous: a step stretched by how far it turns
    // from the last step stays below 5 units or below ten times the last step.
    void updateTranslation(const Matrix4& previous, const Matrix4& current, uint8_t mode);
    // Modes 0 off, 1 on, 2 on (rotation: the angle is recorded; scale and skew: only with rotation
    // mode 2).
    void updateRotation(const Matrix4& previous, const Matrix4& current, uint8_t rotationMode, uint8_t scaleMode,
                        uint8_t skewMode);
    void updatePerspective(const Matrix4& previous, const Matrix4& current, uint8_t mode);
    // Decomposes the current matrix into the other slot (or clears it) and makes that slot current.
    void updateDecomposition(const Matrix4& current, bool decompose);

    // The transform at the weight: through the two decompositions when both succeeded and
    // decomposition is asked for, else by blending matrix elements.
    Matrix4 interpolate(float weight, const Matrix4& previous, const Matrix4& current, bool slerp) const;
};

} // namespace Lumara
