// Fog edit: rewrites the game's fog commands in each graphics task: "soft" starts the fog at a
// fraction of the far distance of the task's main projection, "off" removes it, "original" keeps the
// game's value and puts it back where the edit changed it. The graphics options choose the mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zanth::dledit {

// The game's own fog value.
inline constexpr std::uint32_t game_fog_value = 0x7D00'8400u;

// True for "original", "soft" and "off".
bool valid_fog_mode(std::string_view text);
// The mode becomes "soft" or "off" for those words, else "original"; `start` (the fraction of
// the far distance where soft fog begins) is kept only when it lies strictly between 0 and 1.
void set_fog_mode(std::string_view text, float start);
// "original", "soft" or "off".
const char* fog_mode_name();

// Rewrites the task's fog commands in guest memory, in place, before the renderer parses them; `rdram`
// stands for physical address 0. Only commands holding the game's value or one this edit wrote are
// touched.
void apply_fog(std::uint8_t* rdram, std::uint32_t display_list);

// Forgets every command the edit wrote and the values it wrote there, as at start-up; the mode and
// the counters stay. The graphics thread's, as apply_fog.
void forget_fog_edits();

// "fog=%s start=%.2f tasks=%llu found=%llu edits=%llu dirty=%d outstanding=%u walks=%llu last: "
// and the last edit's "r=%.1f cmds=%zu word=%08X" (empty before the first).
std::string fog_stats();

// The fog move word's value that starts the fog at `start` of the far distance of a projection whose
// far-to-near ratio is `ratio`; the game's value for a ratio at most 1.0001.
std::uint32_t soft_fog_value(double ratio, double start);

// The far-to-near ratio of the console matrix at `address` (0 when it is no perspective projection).
double projection_ratio(const std::uint8_t* rdram, std::uint32_t address);

} // namespace zanth::dledit
