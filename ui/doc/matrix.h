// 4×4 float matrices stored column after column, and the orthographic projection that
// maps context pixels (y down) to clip space; the render interface's transform uses them.
#pragma once

#include <array>
#include <cstddef>

namespace zanth::doc {

struct Matrix4f {
    // Element (row, column) is at values[column * 4 + row].
    std::array<float, 16> values{};

    float at(int row, int column) const { return values[static_cast<std::size_t>(column * 4 + row)]; }
    float& at(int row, int column) { return values[static_cast<std::size_t>(column * 4 + row)]; }

    static Matrix4f identity();
    // The projection with the given planes, as glOrtho builds it.
    static Matrix4f project_ortho(float left, float right, float bottom, float top, float near_plane,
                                  float far_plane);
    Matrix4f operator*(const Matrix4f& other) const;
    // The matrix applied to (x, y, z, w).
    std::array<float, 4> transform(const std::array<float, 4>& vector) const;
};

} // namespace zanth::doc
