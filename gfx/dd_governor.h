// The draw-distance governor: lowers the factor in use fast when a frame task's buffers run nearly full
// (or its matrix pool ran out) and lets it climb back by 15 % per calm task, never above the target,
// the ceiling or the far plane's limit. Also the statistics that the console's "dd" word replies with.
#pragma once

#include "gfx/draw_distance_budget.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zanth::drawdist {

struct GovernorStats {
    std::atomic<std::uint64_t> tasks{0};
    std::atomic<std::uint32_t> dl_hw{0}, mtx_hw{0}, vtx_hw{0}, queue_hw{0}, blend_hw{0}, defer_hw{0},
        reset_hw{0}, runs_hw{0};
    // Capacities of the most recent frame task.
    std::atomic<std::uint32_t> dl_cap{0}, mtx_cap{0}, vtx_cap{0}, queue_cap{0}, blend_cap{0}, defer_cap{0},
        reset_cap{0};
    std::atomic<std::uint64_t> mtx_capped{0};
    std::atomic<std::uint64_t> panics{0};
    std::atomic<std::uint64_t> backoffs{0};
    std::atomic<std::uint64_t> stale_dropped{0};
    std::atomic<std::uint64_t> settle_dropped{0};
};
GovernorStats& governor_stats();

// Clears what the statistics gathered (the high-water marks, the task, lowering and dropped counts, the
// far plane's scaled calls, the lowest factor in use); the capacities and the course starts stay.
void reset_statistics();

// Counts one frame task: raises the high-water marks, keeps the capacities, counts a capped task.
void count_task(const TaskBudget& budget);

// One governor step; the caller holds the governor lock. A measurement begun under another settings
// generation is dropped as stale, one taken while the settle count runs down as settling. With a budget
// and --verbose, every lowering is logged with the loads behind it.
void governor_step(float load, bool capped, std::uint64_t generation_at_start, const TaskBudget* budget);

// min(target, ceiling, L): L keeps the far plane within 18,000 units of a base far plane seen, else 64.
float factor_cap();
// 1e30 while the factor in use is at its cap, else max(factor in use - 1, 0).
float headroom();

// The one-line statistics, "mode=... buffers=... target=... supported=1 ...".
std::string stats_text();

// Set by the world-item pass while it runs the game's own item drawing; the mesh-queue hook ignores
// those emits.
bool own_run();
void set_own_run(bool running);

} // namespace zanth::drawdist
