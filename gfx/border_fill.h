// Border fill: rewrites the game's inset frame (scissors, fills, edge bands) in each graphics
// task so that the picture reaches the edges of a wide frame. The graphics options switch it.
#pragma once

#include <cstdint>
#include <string>

namespace zanth::dledit {

// Stores the flag; a change is logged as "[zanth] border: fill|original" with --verbose.
void set_border_fill(bool fill);
bool border_is_fill();

// Edits the task's display lists in guest memory before the renderer parses them.
// Stand-in: the edit itself is not built yet, so lists are left as the game wrote them.
void apply_border_fill(std::uint8_t* rdram, std::uint32_t display_list);

// "crop=%d crop_tasks=%llu crop_scissors=%llu crop_fills=%llu crop_bands=%llu crop_clips=%llu
// crop_halves=%llu": the switch and the edit's counters. Stand-in: with the edit not built, the
// counters stay 0.
std::string crop_stats();

} // namespace zanth::dledit
