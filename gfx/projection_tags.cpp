/*
 * Sorts a projection matrix by its w column and by the determinant of its x, y and w columns, and
 * names the renderer's matrix group from the result. Separately, it factors a combined matrix into
 * view times perspective and writes both factors over the renderer's current projection level. The
 * counters record what was tagged, split and found to differ.
 */
#include "gfx/projection_tags.h"

#include "lumara/dl/state.h"

#include <cmath>

namespace zanth::hfr {

std::atomic<std::uint8_t> projection_tags_on{1};
std::atomic<std::uint8_t> vp_split_on{1};
ProjectionCounters projection_counters;

namespace {

double at(const Matrix& m, int row, int column) {
    return m[static_cast<std::size_t>(row * 4 + column)];
}

} // namespace

ProjectionKind classify_projection(const Matrix& m) {
    if (std::fabs(m[3]) + std::fabs(m[7]) + std::fabs(m[11]) < 1e-9) return projection_orthographic;
    const double a = m[0], b = m[1], c = m[3], d = m[4], e = m[5], f = m[7], g = m[8], h = m[9], i = m[11];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return std::fabs(det) < 1e-9 ? projection_flattening : projection_camera;
}

void tag_projection(Lumara::State* state, const Matrix& m, std::int64_t& last_tag) {
    const ProjectionKind kind = classify_projection(m);
    const std::uint32_t id = kind == projection_camera ? camera_group
                             : kind == projection_flattening ? flattening_group
                                                             : no_group;
    // The tag is compared as 64 bits so that the starting value -1 differs from no_group, which
    // widens to 4294967295; a first orthographic load therefore still sets its group.
    if (static_cast<std::int64_t>(id) == last_tag) return;
    const std::uint8_t none = id == no_group ? 1 : 0;
    const std::uint8_t part = id == no_group ? 2 : 1;
    const Lumara::RSP::GroupSettings settings{none, part, part, part, part, part, 0, 0, 2, 2, 1, 0, 0};
    state->rsp->setMatrixGroup(id, false, true, settings, false, false);
    last_tag = id;
    if (kind == projection_camera) projection_counters.camera_tags += 1;
    if (kind == projection_flattening) projection_counters.shadow_tags += 1;
}

void split_view_projection(Lumara::State* state, const Matrix& m) {
    const double m33 = m[15];
    if (std::fabs(m33) < 1e-6 || std::fabs(1 - m33) < 1e-6) return;
    // Row k has the largest w entry of the three, which keeps the division for the depth scale
    // well away from zero.
    int k = 0;
    for (int row = 1; row < 3; ++row) {
        if (std::fabs(at(m, row, 3)) > std::fabs(at(m, k, 3))) k = row;
    }
    if (std::fabs(at(m, k, 3)) < 0.001) return;
    // The view's rotation columns have unit length, so the lengths of columns 0 and 1 are the
    // perspective's x and y scales.
    const double sx = std::sqrt(at(m, 0, 0) * at(m, 0, 0) + at(m, 1, 0) * at(m, 1, 0) + at(m, 2, 0) * at(m, 2, 0));
    const double sy = std::sqrt(at(m, 0, 1) * at(m, 0, 1) + at(m, 1, 1) * at(m, 1, 1) + at(m, 2, 1) * at(m, 2, 1));
    if (sx < 1e-6 || sy < 1e-6) return;
    // Column 2 is the view's z column times depth, plus offset in row 3, and column 3 is that z
    // column negated. With row k holding -1.01 and -1, depth is -1.01; with 81 and 100 in row 3,
    // offset is 100 * -1.01 + 81 = -20.
    const double depth = -at(m, k, 2) / at(m, k, 3);
    const double offset = m33 * depth + at(m, 3, 2);

    Lumara::RSP& rsp = *state->rsp;
    const std::int32_t level = rsp.projectionStackSize - 1;
    Lumara::Matrix4& p = rsp.projectionPartStack[static_cast<std::size_t>(level)];
    // The renderer's own factor has to be compared before it is overwritten below.
    if (p.at(3, 3) != 0.0f) {
        projection_counters.lumara_flat += 1;
    } else if (std::fabs(p.at(2, 2) - depth) > 0.01 * std::fabs(depth)) {
        projection_counters.lumara_off += 1;
    }
    p = Lumara::Matrix4::identity();
    p.m[0] = static_cast<float>(sx);
    p.m[5] = static_cast<float>(sy);
    p.m[10] = static_cast<float>(depth);
    p.m[11] = -1.0f;
    p.m[14] = static_cast<float>(offset);
    p.m[15] = 0.0f;
    Lumara::Matrix4& v = rsp.projectionViewStack[static_cast<std::size_t>(level)];
    v = Lumara::Matrix4::identity();
    // Row 3 is divided as well, so the translation is in view units; column 3 keeps the identity's
    // 0, 0, 0, 1.
    for (int i = 0; i < 4; ++i) {
        v.m[i * 4 + 0] = static_cast<float>(at(m, i, 0) / sx);
        v.m[i * 4 + 1] = static_cast<float>(at(m, i, 1) / sy);
        v.m[i * 4 + 2] = static_cast<float>(-at(m, i, 3));
    }
    projection_counters.split += 1;
}

} // namespace zanth::hfr
