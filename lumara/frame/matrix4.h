// A 4×4 float matrix as the workload's matrix arrays hold it: row-major, used with row vectors
// (translation in row 3), 64 bytes.
#pragma once

namespace Lumara {

struct Matrix4 {
    float m[16] = {};

    static Matrix4 identity() { return Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }
    float at(int row, int column) const { return m[row * 4 + column]; }
};

static_assert(sizeof(Matrix4) == 64);

// The sum of the absolute differences of the sixteen elements; not a number when an element is not
// a number.
float matrixDifference(const Matrix4& a, const Matrix4& b);

} // namespace Lumara
