// Border fill: rewrites the game's inset frame (scissors, fills, edge bands) in each graphics task
// so that the picture reaches the edges of a wide frame, widens the clip ratios of 320-wide images and
// sets exact halves for a two-player split screen (save a half's scissor that still holds for what is
// drawn after its viewport). The graphics options switch it.
#pragma once

#include <cstdint>
#include <string>

namespace zanth::dledit {

// Stores the flag; a change is logged as "[zanth] border: fill|original" with --verbose.
void set_border_fill(bool fill);
bool border_is_fill();

// Edits the task's display lists in guest memory, in place, before the renderer parses them; `rdram`
// stands for physical address 0. Does nothing with a null base or the flag off. Lists edited before the
// flag went off stay edited.
void apply_border_fill(std::uint8_t* rdram, std::uint32_t display_list);

// "crop=%d crop_tasks=%llu crop_scissors=%llu crop_fills=%llu crop_bands=%llu crop_clips=%llu
// crop_halves=%llu": the switch and the edit's counters since start.
std::string crop_stats();

} // namespace zanth::dledit
