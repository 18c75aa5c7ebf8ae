/*
 * Measures matrix difference as an unweighted sum, so a large translation outweighs small
 * rotations.
 */
#include "lumara/frame/matrix4.h"

#include <cmath>

namespace Lumara {

float matrixDifference(const Matrix4& a, const Matrix4& b) {
    float sum = 0.0f;
    for (int i = 0; i < 16; ++i) sum += std::fabs(a.m[i] - b.m[i]);
    return sum;
}

} // namespace Lumara
