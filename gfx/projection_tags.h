// Projection tags and the view-projection split: the game loads its camera as one combined matrix;
// every projection load is classified (camera, orthographic, flattening), the renderer's projection
// group is tagged by that kind, and the freshly loaded projection is rewritten as a pure perspective
// plus a separate view matrix so that the renderer can interpolate the camera. Graphics thread, apart
// from the switches and counters.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace Lumara {
class State;
} // namespace Lumara

namespace zanth::hfr {

using Matrix = std::array<float, 16>; // row by row, translation in row 3

enum ProjectionKind : std::uint8_t { projection_camera = 0, projection_orthographic = 1, projection_flattening = 2 };

inline constexpr std::uint32_t camera_group = 0x7C0A'0001u;
inline constexpr std::uint32_t flattening_group = 0x7C0A'0002u;
inline constexpr std::uint32_t no_group = 0xFFFF'FFFFu;

extern std::atomic<std::uint8_t> projection_tags_on; // --hfr-proj-ids, console "projids"
extern std::atomic<std::uint8_t> vp_split_on;        // --hfr-vp-split, console "vpsplit"

struct ProjectionCounters {
    using Counter = std::atomic<std::uint64_t>;
    Counter camera_tags{0};
    Counter shadow_tags{0};
    Counter loads{0}; // projection loads other than orthographic ones
    Counter split{0};
    Counter lumara_flat{0}; // the renderer's own projection part had no perspective
    Counter lumara_off{0};  // its depth scale differed from the split's by more than 1 %
};
extern ProjectionCounters projection_counters;

ProjectionKind classify_projection(const Matrix& m);

// Tags the renderer's current projection group by the matrix's kind, unless `last_tag` (the task's
// last projection tag, -1 at its start) already says so; updates `last_tag`.
void tag_projection(Lumara::State* state, const Matrix& m, std::int64_t& last_tag);

// Rewrites the renderer's current projection level as the perspective and view that `m` (the
// combined matrix just loaded) is made of; leaves it alone when `m` is not such a product.
void split_view_projection(Lumara::State* state, const Matrix& m);

} // namespace zanth::hfr
