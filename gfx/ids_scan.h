// The transform scan: before the renderer interprets a graphics task, the host walks the task's
// display lists in console RAM on its own and records every transform that vertices are drawn with
// (its matrix command and matrix, the display list that uses it, position, orientation, what it
// draws and the render state it draws with) and every projection load with the camera it implies.
// The matching gives the transforms ids from these records. The walk only reads console RAM.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zanth::ids {

// Addresses are 24-bit console physical addresses.
struct Transform {
    std::int32_t modelview_ordinal = -1;  // modelview G_MTX commands walked before the one in use; -1: none
    std::uint32_t command_address = 0;    // that G_MTX command; 0 when none
    std::uint32_t matrix_address = 0;     // its matrix; 0 when none
    std::uint32_t display_list = 0;       // start of the display list the walk was in when it began
    std::uint8_t matrix_params = 0;       // push 1, load 2, projection 4
    std::uint32_t projection_address = 0; // matrix of the last projection load before it; 0 when none
    std::uint32_t matrix_hash = 0;
    std::array<float, 3> translation{};
    std::array<float, 9> rotation{}; // the upper-left 3 x 3, row by row
    std::uint32_t vertices = 0;
    std::uint32_t triangles = 0;
    std::uint32_t bursts = 0;     // runs of triangle commands
    std::uint32_t state_hash = 0; // render state at its first burst; 0 without one
    std::uint32_t signature = 0;  // shape signature, filled after the walk
    std::uint8_t valid = 0;
    std::uint32_t position = 0; // index in the scan's positions
};

struct Projection {
    std::uint32_t command_address = 0;
    std::uint32_t matrix_address = 0;
    std::uint8_t matrix_params = 0;
    std::array<float, 16> matrix{}; // row by row
    std::array<float, 3> camera_position{};
    std::array<float, 3> view_direction{0.0f, 0.0f, 1.0f};
    std::uint8_t camera_valid = 0;
    std::uint8_t result_code = 0;      // of projection_camera
    std::uint32_t first_transform = 0; // transform positions recorded before this load
};

struct TaskScan {
    std::vector<Projection> projections;           // in walk order
    std::vector<std::uint32_t> modelview_commands; // address of every modelview G_MTX, in walk order
    std::vector<std::int32_t> first_transform;     // per modelview command; -1 when no vertices used it
    std::uint64_t task_number = 0;                 // set by the caller
    std::uint32_t display_list = 0;                // as passed
    std::vector<Transform> transforms;             // in the order they began
    std::vector<std::int32_t> positions;           // entry p names the transform at position p
    std::int32_t projection_count = 0;
    std::uint8_t truncated = 0; // the walk stopped at a limit instead of at the final return
    std::uint32_t commands = 0; // index, from 0, of the last command examined
};

// The walk's limits.
inline constexpr std::uint32_t scan_max_commands = 400'000;
inline constexpr std::size_t scan_max_depth = 19;

// One step of the word-wise FNV-1a digest; digests start from `fnv_basis`.
inline constexpr std::uint32_t fnv_basis = 0x811C'9DC5u;
constexpr std::uint32_t fnv_word(std::uint32_t digest, std::uint32_t word) {
    return (digest ^ word) * 16'777'619u;
}

// The scan of the current task, rewritten by every walk; its lists keep their storage.
TaskScan& current_scan();

// Walks the task at `display_list` in console RAM (`rdram` stands for physical address 0) into the
// current scan, all but its task number. Never fails: loops, jumps past the console's 8 MiB and
// calls nested too deep end the walk with `truncated` set.
void scan_task(const std::uint8_t* rdram, std::uint32_t display_list);

// Fills every transform's signature from what it draws, so that the same geometry drawn in the same
// state compares equal wherever its matrix lies.
void compute_signatures();

} // namespace zanth::ids
