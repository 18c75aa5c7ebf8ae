// The transform ids of one graphics task: before the renderer interprets the task, its display lists
// are scanned and its transforms matched with the previous task's, giving one id per modelview matrix
// command for the tagging while the renderer walks the same commands. Graphics thread.
#pragma once

#include <cstdint>
#include <vector>

namespace Lumara {
struct State;
} // namespace Lumara

namespace zanth::ids {

// What one task's scan and matching cost and found.
struct TaskTiming {
    std::uint64_t task_number = 0; // graphics-task count when the task began; 0: no record pending
    std::uint64_t wall = 0;        // ns of the whole begin_task
    std::uint64_t cpu = 0;         // always 0: only wall time is measured
    std::uint64_t scan_wall = 0;   // ns of the scan, the signatures and the ring save
    std::uint64_t scan_cpu = 0;    // always 0
    std::uint32_t transforms = 0;
    std::uint32_t commands = 0;
    std::uint32_t modelview_commands = 0;
    std::uint32_t projections = 0;
    std::uint32_t tracks = 0; // previous tracks when matching began; written only when it runs
    std::uint32_t tier2_count = 0;
    std::uint8_t cut = 0;    // set by the tagging when it files the record
    std::uint8_t tagged = 0; // matching and tagging ran
    std::uint8_t truncated = 0;
};

// Scans and matches the task at `display_list` in console RAM (`rdram` stands for physical address
// 0) when the ids are on with interpolated frames, or scans it into the ring when that is on. The
// renderer state is not used.
void begin_task(Lumara::State* state, const std::uint8_t* rdram, std::uint32_t display_list);

// Matches the current scan with the previous tracks and fills the two lists below. A truncated scan,
// or one without a projection load, gets no ids and leaves the tracks as they were.
void match_previous();

// Per modelview command of the current task, in walk order: the id to tag (-1: none), and the
// command's address as the scan saw it.
std::vector<std::int32_t>& command_ids();
std::vector<std::uint32_t>& command_addresses();

TaskTiming& current_timing();

} // namespace zanth::ids
