/*
 * Decides which parts of a transform's motion may be blended between two workloads, and computes
 * the blend. copyHistory has to come before the updates, because they compare the new motion with
 * the copied translationDelta and keep the copied decomposition as the previous one. Each update
 * then sets its own switches, and updateDecomposition flips between two slots so that the older
 * decomposition survives beside the new. interpolate changes nothing in the record, so it can be
 * asked for several weights in turn.
 */
#include "lumara/frame/transform_interpolation.h"

#include <algorithm>
#include <cmath>

namespace Lumara {

namespace {

// The translation sits in the last row, elements 12 to 14.
Float4 row3(const Matrix4& m) {
    return {m.m[12], m.m[13], m.m[14], m.m[15]};
}

// trace(a × inverse(b)) of two 3×3 blocks; a block too close to singular counts as the identity, as
// the general inverse treats it.
float traceOfRelative(const Matrix3& a, const Matrix3& b) {
    const float m[3][3] = {{b.row[0].x, b.row[0].y, b.row[0].z},
                           {b.row[1].x, b.row[1].y, b.row[1].z},
                           {b.row[2].x, b.row[2].y, b.row[2].z}};
    float inverse[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The cofactor of element (c, r), transposed into place.
            const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
            // The cyclic indices already carry the cofactor's sign, so no alternating factor is
            // needed. Until the division by det at the end, this holds the adjugate and not yet
            // the inverse.
            inverse[r][c] = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
        }
    }
    const float det = m[0][0] * inverse[0][0] + m[0][1] * inverse[1][0] + m[0][2] * inverse[2][0];
    const float rows[3][3] = {{a.row[0].x, a.row[0].y, a.row[0].z},
                              {a.row[1].x, a.row[1].y, a.row[1].z},
                              {a.row[2].x, a.row[2].y, a.row[2].z}};
    // Written as a negated comparison so that a not-a-number determinant also takes this branch.
    if (!(std::fabs(det) >= matrixEpsilon)) return rows[0][0] + rows[1][1] + rows[2][2];
    float trace = 0.0f;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) trace += rows[i][k] * inverse[k][i];
    }
    return trace / det;
}

// Hamilton product with a on the left, quaternions as (x, y, z, w).
Quaternion multiply(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Two decompositions of the same basis may pick different mirror images: the previous one is turned
// by the half turn (about no axis, x, y or z) that brings its rotation closest to the current one,
// with the two scale components that half turn negates.
void alignMirror(DecomposedMatrix& previous, const DecomposedMatrix& current) {
    static const Quaternion halfTurns[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Quaternion best = previous.rotation;
    // The absolute value is taken because q and −q are the same rotation.
    float bestDot = std::fabs(dot4(best, current.rotation));
    int bestAxis = -1;
    for (int axis = 0; axis < 3; ++axis) {
        const Quaternion candidate = multiply(previous.rotation, halfTurns[axis]);
        const float d = std::fabs(dot4(candidate, current.rotation));
        // Strictly greater, so on a tie the previous decomposition stays unturned.
        if (d > bestDot) {
            best = candidate;
            bestDot = d;
            bestAxis = axis;
        }
    }
    if (bestAxis < 0) return;
    previous.rotation = best;
    float* scale[3] = {&previous.scale.x, &previous.scale.y, &previous.scale.z};
    for (int axis = 0; axis < 3; ++axis) {
        // A half turn about x is diag(1, −1, −1): scale (2, 3, 4) becomes (2, −3, −4), and the
        // product of rotation and scale is unchanged.
        if (axis != bestAxis) *scale[axis] = -*scale[axis];
    }
}

} // namespace

void TransformInterpolation::reset() {
    decomposition[0] = DecomposedMatrix();
    decomposition[1] = DecomposedMatrix();
    translationDelta = {};
    rotationAngle = 0.0f;
    currentSlot = 0;
    interpolateTranslation = false;
    interpolateRotation = false;
    interpolateScale = false;
    interpolateSkew = false;
    interpolatePerspective = false;
    useDecomposition = true;
}

void TransformInterpolation::copyHistory(const TransformInterpolation& previous) {
    // The assignment below overwrites the whole record, so this record's own pairing is set aside
    // and put back.
    const uint32_t index = prevIndex;
    const bool wasPaired = paired;
    *this = previous;
    prevIndex = index;
    paired = wasPaired;
}

void TransformInterpolation::updateTranslation(const Matrix4& previous, const Matrix4& current, uint8_t mode) {
    if (mode != 2) {
        interpolateTranslation = mode == 1;
        // Forgetting the step means that a later mode 2 update starts as if from rest.
        translationDelta = {};
        return;
    }
    const Float4 a = row3(previous);
    const Float4 b = row3(current);
    const Float4 step{b.x - a.x, b.y - a.y, b.z - a.z, b.w - a.w};
    const float e = length3(step);
    const float f = length3(translationDelta);
    const float lastScale = 1.0f / std::max(f, continuityFloor);
    const float stepScale = 1.0f / std::max(e, continuityFloor);
    // The cosine between the last step and this one. The floor keeps a zero step from dividing by
    // zero; its cosine comes out as 0.
    const float h = (translationDelta.x * lastScale) * (step.x * stepScale) +
                    (translationDelta.y * lastScale) * (step.y * stepScale) +
                    (translationDelta.z * lastScale) * (step.z * stepScale);
    // Straight on, r is the step length: 8 units after a step of 1 passes by the ratio (8 < 10),
    // while 12 fails both tests. A right-angled or backward turn divides by the floor, so r
    // becomes huge. No movement gives 0 and passes, but a start from rest fails unless it is tiny.
    const float r = e / std::max(h, continuityFloor);
    interpolateTranslation = r < 5.0f || r / std::max(f, continuityFloor) < 10.0f;
    // Stored even when the step was rejected, so that a jump is judged once and the motion after
    // it is compared with the newest step.
    translationDelta = step;
}

void TransformInterpolation::updateRotation(const Matrix4& previous, const Matrix4& current, uint8_t rotationMode,
                                            uint8_t scaleMode, uint8_t skewMode) {
    interpolateScale = scaleMode == 1;
    interpolateSkew = skewMode == 1;
    if (rotationMode != 2) {
        interpolateRotation = rotationMode == 1;
        rotationAngle = 0.0f;
        return;
    }
    // Rows are normalised first so that scale does not enter the angle. A rotation's trace is 1 +
    // 2 cos(angle), so a quarter turn has trace 1, cosine 0 and angle π/2.
    const float trace = traceOfRelative(normalizeRows3x3(matrixUpper3x3(current)),
                                        normalizeRows3x3(matrixUpper3x3(previous)));
    // Rounding can put the cosine just outside [−1, 1]; the angle of a near-identity turn is 0.
    rotationAngle = std::acos(std::clamp((trace - 1.0f) * 0.5f, -1.0f, 1.0f));
    // The angle is only recorded; however large it is, rotation stays on.
    interpolateRotation = true;
    if (scaleMode == 2) interpolateScale = true;
    if (skewMode == 2) interpolateSkew = true;
}

// Mode 1 alone turns this on, so mode 2 counts as off; neither matrix is read.
void TransformInterpolation::updatePerspective(const Matrix4&, const Matrix4&, uint8_t mode) {
    interpolatePerspective = mode == 1;
}

// Overwrites the older slot, so one call per workload is expected: a second call would replace the
// previous workload's decomposition with the current one.
void TransformInterpolation::updateDecomposition(const Matrix4& current, bool decompose) {
    const uint8_t slot = static_cast<uint8_t>(1 - currentSlot);
    decomposition[slot] = decompose ? DecomposedMatrix(current) : DecomposedMatrix();
    currentSlot = slot;
    useDecomposition = decompose;
}

Matrix4 TransformInterpolation::interpolate(float weight, const Matrix4& previous, const Matrix4& current,
                                            bool slerp) const {
    const DecomposedMatrix& last = decomposition[1 - currentSlot];
    const DecomposedMatrix& now = decomposition[currentSlot];
    if (useDecomposition && last.valid != 0 && now.valid != 0) {
        // A copy, because alignMirror changes its argument and the stored history must stay the
        // same for the next weight.
        DecomposedMatrix from = last;
        if (from.negative != now.negative) alignMirror(from, now);
        const InterpolationParts parts{interpolateTranslation, interpolateRotation, interpolateScale,
                                       interpolateSkew, interpolatePerspective, slerp};
        return composeMatrix(interpolateDecomposedMatrix(from, now, weight, parts));
    }
    // Only this path reads the two matrices passed in; the scale and skew switches and slerp have
    // no effect here.
    return interpolateMatrixComponents(previous, current, interpolateTranslation, interpolateRotation,
                                       interpolatePerspective, weight);
}

} // namespace Lumara
