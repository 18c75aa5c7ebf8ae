/*
 * Holds the previous task's tracks and the geometric measures for comparing two of their 3 x 3
 * rotations, both built on squared row lengths.
 */
#include "gfx/ids_tracks.h"

#include <algorithm>
#include <cmath>

namespace zanth::ids {

namespace {

float row_length_squared(const std::array<float, 9>& m, int row) {
    const float x = m[3 * row], y = m[3 * row + 1], z = m[3 * row + 2];
    return x * x + y * y + z * z;
}

} // namespace

std::atomic<std::uint32_t> ids_next_id{256};

float Track::step_length() const {
    return std::sqrt(step[0] * step[0] + step[1] * step[1] + step[2] * step[2]);
}

std::vector<Track>& previous_tracks() {
    static std::vector<Track> tracks;
    return tracks;
}

float rotation_angle_deg(const std::array<float, 9>& a, const std::array<float, 9>& b) {
    float cosines = 0;
    for (int row = 0; row < 3; ++row) {
        const float la = row_length_squared(a, row), lb = row_length_squared(b, row);
        // A row with almost no length has no direction, and dividing by it would give infinity or
        // NaN.
        if (la < 1e-12f || lb < 1e-12f) return 0;
        const float dot =
            a[3 * row] * b[3 * row] + a[3 * row + 1] * b[3 * row + 1] + a[3 * row + 2] * b[3 * row + 2];
        cosines += dot / std::sqrt(la * lb);
    }
    // The three row cosines sum to 1 + 2 cos(angle). A quarter turn about one axis gives 0 + 0 +
    // 1, so c is 0 and the result 90 degrees. Rounding can push c just past 1, where acos returns
    // NaN, hence the clamp.
    const float c = std::clamp((cosines - 1.0f) / 2.0f, -1.0f, 1.0f);
    return std::acos(c) * 57.29578f;
}

float scale_change(const std::array<float, 9>& a, const std::array<float, 9>& b) {
    float largest = 0;
    for (int row = 0; row < 3; ++row) {
        const float la = std::sqrt(row_length_squared(a, row)), lb = std::sqrt(row_length_squared(b, row));
        const float longer = std::max(la, lb);
        if (longer > 1e-6f) largest = std::max(largest, std::fabs(la - lb) / longer);
    }
    return largest;
}

} // namespace zanth::ids
