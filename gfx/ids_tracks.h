// Tracks: what the matching remembers of every transform of the last matched task, so that the next
// task's transforms can be recognised as the same objects. Also the measures of a match that the
// match log writes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace zanth::ids {

struct Track {
    std::uint32_t id = 0; // a fresh one when it matched nothing, also when it was handed out as -1
    std::uint32_t display_list = 0;
    std::uint32_t matrix_hash = 0;
    std::uint32_t signature = 0;
    std::array<float, 3> position{};
    std::array<float, 3> step{}; // position minus the matched track's; 0 when it matched nothing
    std::array<float, 9> rotation{};
    float angle = 0; // degrees turned since the matched track; written only for logged matches

    float step_length() const;
};

// The tracks of the last matched task, in its position order. Graphics thread only.
std::vector<Track>& previous_tracks();

// The next fresh id: starts at 256 and only grows.
extern std::atomic<std::uint32_t> ids_next_id;

// Degrees between two rotations (rows of 3 x 3 matrices); 0 when a row is all but zero.
float rotation_angle_deg(const std::array<float, 9>& a, const std::array<float, 9>& b);

// The largest relative change of a row's length between two rotations.
float scale_change(const std::array<float, 9>& a, const std::array<float, 9>& b);

} // namespace zanth::ids
