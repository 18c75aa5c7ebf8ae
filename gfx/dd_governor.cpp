/*
 * Steers the draw-distance factor by the load of the frame tasks and keeps the counters behind the
 * statistics line. count_task folds a task's budget into those counters, while governor_step drops
 * a stale or settling load and otherwise lowers, holds or raises the factor, with factor_cap
 * bounding the climb. The counters are atomics and can be read without a lock. governor_step reads
 * and stores the factor and ceiling in separate steps, which is why its caller must hold the
 * governor lock.
 */
#include "gfx/dd_governor.h"

#include "gfx/atomic_max.h"
#include "gfx/course_starts.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/far_plane.h"
#include "host/launch_options.h"

#include <algorithm>
#include <cstdio>

namespace zanth::drawdist {

namespace {

// One flag per thread, so setting it does not affect emits made on another thread.
thread_local bool own_run_flag = false;

void log_lowering(float current, float next, float load, const TaskBudget& b) {
    std::printf("[zanth] draw distance: governor %.2f -> %.2f (load %.0f %%): dl %u/%u mtx %u/%u%s vtx %u/%u "
                "queue %u/%u blend %u/%u defer %u/%u reset %u/%u runs %u\n",
                static_cast<double>(current), static_cast<double>(next), static_cast<double>(load * 100.0f),
                b.dl_used, b.dl_cap, b.mtx_used, b.mtx_cap, b.capped ? " (capped)" : "", b.vtx_used,
                b.vtx_cap, b.queue_used, b.queue_cap, b.blend_used, b.blend_cap, b.defer_used, b.defer_cap,
                b.reset_used, b.reset_cap, b.runs_used);
    std::fflush(stdout);
}

} // namespace

GovernorStats& governor_stats() {
    static GovernorStats stats;
    return stats;
}

void reset_statistics() {
    GovernorStats& s = governor_stats();
    reset_lowest_in_use();
    for (std::atomic<std::uint32_t>* mark :
         {&s.dl_hw, &s.mtx_hw, &s.vtx_hw, &s.queue_hw, &s.blend_hw, &s.defer_hw, &s.reset_hw, &s.runs_hw})
        mark->store(0);
    for (std::atomic<std::uint64_t>* count :
         {&s.tasks, &s.backoffs, &s.panics, &s.mtx_capped, &s.stale_dropped, &s.settle_dropped})
        count->store(0);
    reset_scaled_calls();
}

void count_task(const TaskBudget& b) {
    GovernorStats& s = governor_stats();
    s.tasks.fetch_add(1);
    raise_max(s.dl_hw, b.dl_used);
    raise_max(s.mtx_hw, b.mtx_used);
    raise_max(s.vtx_hw, b.vtx_used);
    raise_max(s.queue_hw, b.queue_used);
    raise_max(s.blend_hw, b.blend_used);
    raise_max(s.defer_hw, b.defer_used);
    raise_max(s.reset_hw, b.reset_used);
    raise_max(s.runs_hw, b.runs_used);
    // Capacities are overwritten while the marks only rise, so a mark may stem from an earlier
    // task than the capacity printed beside it.
    s.dl_cap.store(b.dl_cap);
    s.mtx_cap.store(b.mtx_cap);
    s.vtx_cap.store(b.vtx_cap);
    s.queue_cap.store(b.queue_cap);
    s.blend_cap.store(b.blend_cap);
    s.defer_cap.store(b.defer_cap);
    s.reset_cap.store(b.reset_cap);
    if (b.capped) s.mtx_capped.fetch_add(1);
}

void governor_step(float load, bool capped, std::uint64_t generation_at_start, const TaskBudget* budget) {
    GovernorStats& s = governor_stats();
    // Tested before take_settle, so a stale load does not use up a settle step.
    if (generation_at_start != generation()) {
        s.stale_dropped.fetch_add(1);
        return;
    }
    if (take_settle()) {
        s.settle_dropped.fetch_add(1);
        return;
    }
    const float current = factor_in_use();
    // What the far plane really achieved: a factor the far-plane limit cut short does not count.
    const float effective = std::min(applied_ratio(), current);
    float next = current;
    // A capped task counts as overloaded whatever its load says.
    if (load >= 0.95f || capped) {
        // At factor 1 there is nothing left to lower, so no panic is counted.
        if (current > 1.0f) s.panics.fetch_add(1);
        next = std::max(effective * 0.5f, 1.0f);
        // Lowering the ceiling too keeps calm tasks from climbing straight back: an effective
        // factor of 4 drops to 2, and 2 stays the cap until something raises the ceiling, such as
        // a course start.
        store_ceiling(next);
    } else if (load >= 0.85f) {
        // A milder cut: an effective factor of 4 becomes 3.2. Loads from 0.7 up to 0.85 match no
        // branch and leave the factor alone, which keeps it from swinging up and down.
        next = std::max(effective * 0.8f, 1.0f);
        store_ceiling(next);
        s.backoffs.fetch_add(1);
    } else if (load < 0.7f) {
        const float cap = factor_cap();
        // The test keeps min from lowering the factor when the cap lies below it. From 2 the next
        // step is 2.3, or 2.2 if that is the cap.
        if (cap > current) next = std::min(std::max(current, 1.0f) * 1.15f, cap);
    }
    // The margin keeps rounding differences out of the log. Steps fed from the console pass no
    // budget and are not logged.
    if (budget != nullptr && launch_options().verbose && next < current - 0.001f)
        log_lowering(current, next, load, *budget);
    store_factor_in_use(next);
}

float factor_cap() {
    const float base = base_far_seen();
    // With a base of 6,000 units and the limit of 18,000 the factor may reach 3. A base beyond the
    // limit gives 1, never less, and a base of 0 means there is nothing to divide by.
    const float limit = base > 0.0f ? std::max(far_limit / base, 1.0f) : 64.0f;
    return std::min({target(), ceiling(), limit});
}

float headroom() {
    const float current = factor_in_use();
    // The slack lets a factor just short of the cap count as being there: with a cap of 4, 3.996
    // is close enough, while 3 gives a headroom of 2.
    if (current >= 0.999f * factor_cap()) return 1e30f;
    return std::max(current - 1.0f, 0.0f);
}

std::string stats_text() {
    const GovernorStats& s = governor_stats();
    const std::string mode = mode_name();
    char text[1200];
    // snprintf cuts a text that would not fit instead of writing past the buffer.
    std::snprintf(
        text, sizeof text,
        "mode=%s buffers=%s target=%.2f in_use=%.2f in_use_min=%.2f ceiling=%.2f supported=%d far_seen=%.1f "
        "scaled_calls=%llu tasks=%llu course_starts=%llu dl_hw=%u dl_cap=%u mtx_hw=%u mtx_cap=%u vtx_hw=%u "
        "vtx_cap=%u queue_hw=%u queue_cap=%u blend_hw=%u blend_cap=%u defer_hw=%u defer_cap=%u reset_hw=%u "
        "reset_cap=%u runs_hw=%u mtx_capped=%llu backoffs=%llu panics=%llu cuts=%llu cut_items=%llu "
        "late_cuts=%llu stale_dropped=%llu settle_dropped=%llu",
        mode.c_str(), buffers_mode_name(), static_cast<double>(target()),
        static_cast<double>(factor_in_use()), static_cast<double>(lowest_in_use()),
        static_cast<double>(ceiling()), supported() ? 1 : 0, static_cast<double>(far_seen()),
        static_cast<unsigned long long>(scaled_calls()), static_cast<unsigned long long>(s.tasks.load()),
        static_cast<unsigned long long>(course_starts()), s.dl_hw.load(), s.dl_cap.load(), s.mtx_hw.load(),
        s.mtx_cap.load(), s.vtx_hw.load(), s.vtx_cap.load(), s.queue_hw.load(), s.queue_cap.load(),
        s.blend_hw.load(), s.blend_cap.load(), s.defer_hw.load(), s.defer_cap.load(), s.reset_hw.load(),
        s.reset_cap.load(), s.runs_hw.load(), static_cast<unsigned long long>(s.mtx_capped.load()),
        static_cast<unsigned long long>(s.backoffs.load()), static_cast<unsigned long long>(s.panics.load()),
        0ull, 0ull, 0ull, static_cast<unsigned long long>(s.stale_dropped.load()),
        static_cast<unsigned long long>(s.settle_dropped.load()));
    return text;
}

bool own_run() {
    return own_run_flag;
}

void set_own_run(bool running) {
    own_run_flag = running;
}

} // namespace zanth::drawdist
