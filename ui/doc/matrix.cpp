/*
 * Builds and applies 4×4 transforms. Products compose right to left: (a * b).transform(v) gives
 * a.transform(b.transform(v)) up to rounding, so b acts first.
 */
#include "ui/doc/matrix.h"

namespace zanth::doc {

Matrix4f Matrix4f::identity() {
    Matrix4f m;
    for (int i = 0; i < 4; ++i) m.at(i, i) = 1.0f;
    return m;
}

// The planes of each pair must differ, since their difference is a divisor. With left 0, right
// 800, bottom 600 and top 0, x = 800 gives 800 * 0.0025 - 1 = 1 and y = 0 gives +1, so y grows
// downwards from the upper edge.
Matrix4f Matrix4f::project_ortho(float left, float right, float bottom, float top, float near_plane,
                                 float far_plane) {
    Matrix4f m = identity();
    m.at(0, 0) = 2.0f / (right - left);
    m.at(1, 1) = 2.0f / (top - bottom);
    m.at(2, 2) = -2.0f / (far_plane - near_plane);
    m.at(0, 3) = -(right + left) / (right - left);
    m.at(1, 3) = -(top + bottom) / (top - bottom);
    m.at(2, 3) = -(far_plane + near_plane) / (far_plane - near_plane);
    return m;
}

Matrix4f Matrix4f::operator*(const Matrix4f& other) const {
    Matrix4f result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += at(row, k) * other.at(k, column);
            result.at(row, column) = sum;
        }
    return result;
}

std::array<float, 4> Matrix4f::transform(const std::array<float, 4>& vector) const {
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            out[static_cast<std::size_t>(row)] += at(row, k) * vector[static_cast<std::size_t>(k)];
    return out;
}

} // namespace zanth::doc
