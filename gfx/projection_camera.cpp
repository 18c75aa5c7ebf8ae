/*
 * Solves for the eye with Cramer's rule in double precision and takes the normalised w column as
 * the view direction. The two answers are tested separately, so either can be present without the
 * other, and one that fails keeps its zero default. The scan's wrapper turns the two flags into a
 * result code.
 */
#include "gfx/projection_camera.h"

#include <cmath>

namespace zanth::gfx {

namespace {

double det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

} // namespace

CameraSolution solve_projection_camera(const std::array<float, 16>& m) {
    CameraSolution solution;
    const double wx = m[3], wy = m[7], wz = m[11];
    const double w_length = std::sqrt(wx * wx + wy * wy + wz * wz);
    // Column c of the matrix dotted with (p, 1) is zero for c = 0, 1 and 3: three equations whose
    // coefficients are the rows (m0, m1, m3), (m4, m5, m7), (m8, m9, m11), one row per unknown.
    const double a0 = m[0], a1 = m[1], a3 = m[3];
    const double b0 = m[4], b1 = m[5], b3 = m[7];
    const double c0 = m[8], c1 = m[9], c3 = m[11];
    const double r0 = -static_cast<double>(m[12]), r1 = -static_cast<double>(m[13]),
                 r3 = -static_cast<double>(m[15]);
    const double d = det3(a0, a1, a3, b0, b1, b3, c0, c1, c3);
    if (std::fabs(d) >= 1e-12) {
        solution.has_position = true;
        // Each unknown's determinant has that unknown's row replaced by the right-hand side: row 0
        // for x, row 1 for y, row 2 for z.
        solution.position[0] = static_cast<float>(det3(r0, r1, r3, b0, b1, b3, c0, c1, c3) / d);
        solution.position[1] = static_cast<float>(det3(a0, a1, a3, r0, r1, r3, c0, c1, c3) / d);
        solution.position[2] = static_cast<float>(det3(a0, a1, a3, b0, b1, b3, r0, r1, r3) / d);
    }
    if (w_length >= 1e-9) {
        solution.has_direction = true;
        solution.direction = {static_cast<float>(wx / w_length), static_cast<float>(wy / w_length),
                              static_cast<float>(wz / w_length)};
    }
    return solution;
}

} // namespace zanth::gfx

namespace zanth::ids {

std::uint8_t projection_camera(const std::array<float, 16>& m, std::array<float, 3>& position,
                               std::array<float, 3>& direction) {
    const gfx::CameraSolution solution = gfx::solve_projection_camera(m);
    // A zero w column makes the determinant zero too, so an orthographic matrix ends here and is
    // told apart from a singular one by its missing direction.
    if (!solution.has_position) return solution.has_direction ? camera_singular : camera_no_direction;
    position = solution.position;
    // With x and y entries near 1 and a w length of 1e-10 the determinant can still pass 1e-12, so
    // a position without a direction is possible.
    if (!solution.has_direction) return camera_no_direction;
    direction = solution.direction;
    return camera_derived;
}

} // namespace zanth::ids
