// The camera a projection matrix implies: the eye is the point whose clip x, y and w are all zero, and
// the view direction is the matrix's w column. One solver serves the transform scan and the camera-cut
// tracking, which want its answer in different shapes.
#pragma once

#include <array>
#include <cstdint>

namespace zanth::gfx {

struct CameraSolution {
    bool has_position = false; // the three clip equations have one solution
    std::array<float, 3> position{};
    bool has_direction = false;       // the w column is not zero
    std::array<float, 3> direction{}; // unit length
};

// `m` holds the 16 elements row by row; vectors are rows multiplied from the left.
CameraSolution solve_projection_camera(const std::array<float, 16>& m);

} // namespace zanth::gfx

namespace zanth::ids {

enum : std::uint8_t {
    camera_derived = 0,
    camera_no_direction = 1, // an orthographic projection, among others
    camera_singular = 2,
};

// The scan's form: a result code of the enum above. The position is written whenever it can be
// solved, the direction only when the code is `camera_derived`.
std::uint8_t projection_camera(const std::array<float, 16>& m, std::array<float, 3>& position,
                               std::array<float, 3>& direction);

} // namespace zanth::ids
