// Fog edit: rewrites the game's fog commands in each graphics task: "soft" starts the fog at a
// fraction of the far distance, "off" removes it, "original" keeps the game's value. The
// graphics options choose the mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zanth::dledit {

// True for "original", "soft" and "off".
bool valid_fog_mode(std::string_view text);
// The mode becomes "soft" or "off" for those words, else "original"; `start` (the fraction of
// the far distance where soft fog begins) is kept only when it lies strictly between 0 and 1.
void set_fog_mode(std::string_view text, float start);
// "original", "soft" or "off".
const char* fog_mode_name();

// Rewrites the task's fog commands in guest memory before the renderer parses them.
// Stand-in: the edit itself is not built yet, so the game's fog stays.
void apply_fog(std::uint8_t* rdram, std::uint32_t display_list);

// "fog=%s start=%.2f tasks=%llu found=%llu edits=%llu dirty=%d outstanding=%u walks=%llu last: "
// and the last edit's text. Stand-in: with the edit not built, the counters stay 0 and there is no
// last edit.
std::string fog_stats();

} // namespace zanth::dledit
