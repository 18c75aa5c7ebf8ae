/*
 * Keeps an atomic count of course starts and, at each one, puts the draw-distance ceiling and
 * factor back under the governor lock.
 */
#include "gfx/course_starts.h"

#include "gfx/draw_distance_settings.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace zanth::drawdist {

namespace {
std::atomic<std::uint64_t> g_starts{0};
} // namespace

std::uint64_t course_starts() {
    return g_starts.load();
}

void reset_course_starts() {
    g_starts.store(0);
}

void note_course_start() {
    std::lock_guard<std::mutex> lock(governor_lock());
    g_starts.fetch_add(1);
    const float goal = target();
    store_ceiling(goal);
    store_factor_in_use(std::max(1.0f, goal));
    // Loads measured before this start then count as stale.
    note_change();
}

} // namespace zanth::drawdist
