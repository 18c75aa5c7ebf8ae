/*
 * Prepares a task before the renderer interprets it: scans it, saves the scan if the ring is on,
 * matches it with the previous tracks and records the time taken. Each step reads what the one
 * before left in current_scan, so the order in begin_task matters. The ids and addresses left
 * behind are indexed by modelview command for tag_matrix, and end_task files the timing record.
 */
#include "gfx/ids_task.h"

#include "gfx/graphics_options.h"
#include "gfx/ids_counters.h"
#include "gfx/ids_match.h"
#include "gfx/ids_ring.h"
#include "gfx/ids_scan.h"
#include "gfx/ids_settings.h"
#include "gfx/ids_tagging.h"
#include "gfx/ids_tracks.h"
#include "host/frame_time.h"
#include "host/stats.h"

namespace zanth::ids {

std::vector<std::int32_t>& command_ids() {
    static std::vector<std::int32_t> ids;
    return ids;
}

std::vector<std::uint32_t>& command_addresses() {
    static std::vector<std::uint32_t> addresses;
    return addresses;
}

TaskTiming& current_timing() {
    static TaskTiming timing;
    return timing;
}

void match_previous() {
    const TaskScan& scan = current_scan();
    // Everything starts without an id, so an early return below leaves the task untagged.
    command_ids().assign(scan.modelview_commands.size(), -1);
    command_addresses() = scan.modelview_commands;
    reset_task_tags();
    // The exchange uses the request up, even if the scan then turns out unfit for matching.
    if (ids_reset_requested.exchange(false)) previous_tracks().clear();
    if (scan.projection_count == 0 || scan.truncated) return;
    const bool naive = ids_naive.load();
    WalkSettings settings;
    settings.count = true;
    settings.naive = naive;
    settings.budget_base_ns = naive ? 0 : ids_budget_base_ns.load();
    match_walk(scan, previous_tracks(), command_ids(), settings);
}

void begin_task(Lumara::State*, const std::uint8_t* rdram, std::uint32_t display_list) {
    const bool active = interp_ids.load() && gfxopts::published_refresh.load() != 0;
    const bool ring = ids_ring_enabled.load();
    if (!active && !ring) return;
    const std::uint64_t t0 = ftime::now_ns();
    TaskScan& scan = current_scan();
    scan.task_number = stats().gfx_tasks.load();
    reset_tier2_count();
    scan_task(rdram, display_list);
    // Comes before the ring save, so that saved scans carry their signatures.
    compute_signatures();
    if (ring) save_to_ring();
    const std::uint64_t t1 = ftime::now_ns();
    TaskTiming& timing = current_timing();
    if (active) {
        // Read before match_previous, which may clear the tracks.
        timing.tracks = static_cast<std::uint32_t>(previous_tracks().size());
        match_previous();
        ids_counters.tasks += 1;
    } else {
        // With only the ring on, empty lists make tag_matrix return at once instead of using an
        // older task's ids.
        command_ids().clear();
        command_addresses().clear();
    }
    const std::uint64_t t2 = ftime::now_ns();
    const std::uint64_t wall = t2 - t0;
    ids_counters.walk_ns += wall;
    ids_counters.walk_count += 1;
    raise_maximum(ids_counters.walk_max_ns, wall);

    timing.task_number = scan.task_number;
    timing.wall = wall;
    timing.cpu = 0;
    // Covers the signatures and the ring save as well as the walk.
    timing.scan_wall = t1 - t0;
    timing.scan_cpu = 0;
    timing.transforms = static_cast<std::uint32_t>(scan.transforms.size());
    timing.commands = scan.commands;
    timing.modelview_commands = static_cast<std::uint32_t>(scan.modelview_commands.size());
    timing.projections = static_cast<std::uint32_t>(scan.projection_count);
    timing.tier2_count = tier2_count();
    timing.cut = 0;
    timing.tagged = active ? 1 : 0;
    timing.truncated = scan.truncated;
}

} // namespace zanth::ids
