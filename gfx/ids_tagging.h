// Transform id tagging: while the renderer interprets a task, every modelview matrix command is checked
// against the scan's walk order and tagged with the matched id through the renderer's matrix-group call,
// so that its interpolation pairs transforms by id. Also the camera-cut reaction, the history of slow
// tasks and the ids command-line options. Graphics thread, apart from the history and the switches.
#pragma once

#include "gfx/ids_task.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Lumara {
class State;
} // namespace Lumara

namespace zanth::ids {

// One tag with id 0 per task instead of the ids.
extern std::atomic<bool> ids_ignore;

// Called for every display-list command before its handler.
void tag_matrix(Lumara::State* state, std::uint32_t address, std::uint32_t w0, std::uint32_t w1);
// The task's camera jumped: no more tags in it, and the next task is matched without a previous one.
void note_camera_cut();
// Files the task's timing record and forgets the task's ids.
void end_task();
// Starts the tagging of a new task from its first command, also when the last task never reached
// end_task: a mismatch, a cut or the position it left would otherwise silence the new task's tags.
void reset_task_tags();

// 0..7 by milliseconds: below 0.25, 0.5, 1, 2, 4, 8, 16, and the rest.
int slow_bucket(std::uint64_t nanoseconds);

inline constexpr std::size_t slow_kept = 10;
struct SlowHistory {
    std::array<std::uint64_t, 8> wall{};
    std::array<std::uint64_t, 8> cpu{};
    std::vector<TaskTiming> slowest; // at most slow_kept, slowest first
};
// A copy of the history, and its clearing (both under its lock).
SlowHistory slow_history();
void reset_slow_history();

// --interp-ids, --ids-tier2 (on only for "1", "true", "on"), --ids-max-step; each needs a value.
bool parse_option(int count, const char* const* words, int& index);

} // namespace zanth::ids
