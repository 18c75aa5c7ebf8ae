// The draw-distance task budget: how full the game's buffers (display lists, matrix pools, mesh queue,
// matrix resets) ran in each of the game's frame tasks, measured before the renderer parses the task,
// and fed to the governor while the draw distance is extended.
#pragma once

#include <cstdint>

namespace zanth::drawdist {

struct TaskBudget {
    std::uint32_t dl_used = 0, dl_cap = 0;
    std::uint32_t mtx_used = 0, mtx_cap = 0;
    std::uint32_t vtx_used = 0, vtx_cap = 0; // reserved, always 0
    std::uint32_t queue_used = 0, queue_cap = 0;
    std::uint32_t blend_used = 0, blend_cap = 0;
    std::uint32_t defer_used = 0, defer_cap = 0; // reserved, always 0
    std::uint32_t reset_used = 0, reset_cap = 0;
    std::uint32_t runs_used = 0;
    // A matrix command of the task referred to the game's scratch matrix: its pool ran out.
    bool capped = false;
};

constexpr std::uint32_t queue_capacity = 512;
constexpr std::uint32_t blend_capacity = 64;
constexpr std::uint32_t reset_capacity = 2000;

// Fills `budget` for the task whose display list starts at guest address `list` and is `size` bytes
// long. False when the task is not one of the game's frame tasks (its list is in neither of the game's
// display-list buffers); the high-water marks are consumed only for a frame task.
bool scan_task(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t size, TaskBudget& budget);

// The largest used / (capacity x load margin) of the seven pairs; a capacity of 0 adds nothing.
float task_load(const TaskBudget& budget);

// Accounts one graphics task before the renderer parses it (on the Gfx Thread): counts a frame task in
// the statistics and, while the draw distance is extended, runs the governor on its load.
void budget_task(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t size);

// High-water marks that the game hooks raise and the next frame task's scan consumes.
void raise_queue_mark(std::uint32_t count);
void raise_blend_mark(std::uint32_t count);
void raise_reset_mark(std::uint32_t count);
void raise_runs_mark(std::uint32_t count);

} // namespace zanth::drawdist
