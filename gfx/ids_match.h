// Transform identity matching: decides for every transform of a scan whether it continues a track of
// the previous task (and keeps that track's id), is new (a fresh id) or is doubtful (no id, so that the
// renderer pairs it itself). Per group of transforms, in order: the same matrix, a single pair, pairs
// in order, the nearest predicted position. Bounded by a time budget and a candidate limit.
#pragma once

#include "gfx/ids_scan.h"
#include "gfx/ids_tracks.h"

#include <cstdint>
#include <vector>

namespace zanth::ids {

struct WalkSettings {
    bool count = false;                 // add to the counters, record the tier-2 count, allow the match log
    std::uint64_t budget_base_ns = 0;   // the walk may take three times this; 0: no budget
    bool naive = false;                 // no grid, no candidate limit, rule 1 by linear search
    std::uint64_t (*clock)() = nullptr; // steady nanoseconds; null: the host's steady clock
};

// Matches `scan` with `tracks`, replaces `tracks` with the scan's own, and writes one id per
// modelview command into `command_ids` (-1: none).
void match_walk(const TaskScan& scan, std::vector<Track>& tracks, std::vector<std::int32_t>& command_ids,
                const WalkSettings& settings);

// Current positions the last counting walk sent to the second pass.
std::uint32_t tier2_count();
void reset_tier2_count();

} // namespace zanth::ids
