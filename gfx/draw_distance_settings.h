// The draw-distance settings: the mode the player chose ("original", "2x", "4x", "full") with
// the far-plane factor it gives, and the far-plane buffers mode ("bigger" places the enlarged
// matrix pools, "original" keeps the game's own). The graphics options set both.
#pragma once

#include <string>
#include <string_view>

namespace zanth::dd {

// True for the mode words "2x", "4x", "full", "original" and the older "far" and "max",
// which read as "2x" and "4x". Exact and case-sensitive.
bool is_mode_word(std::string_view text);

// True for "original" and "bigger".
bool parse_far_mode(std::string_view text);
// Stores the buffers mode for an accepted text; any other text changes nothing.
void set_far_mode(std::string_view text);
// "bigger" (the default) or "original".
const char* far_mode_name();

} // namespace zanth::dd

namespace zanth::drawdist {

// For a mode word: stores its normalised word and sets the far-plane factor (1, 2, 4, or 64
// for "full"). Logs "[zanth] draw distance: ..." when the factor is above 1 and, once it has
// logged, at every later setting. Any other text changes nothing.
void set_mode(std::string_view text);
// The stored mode word; "full" by default.
std::string mode_name();
// The far-plane factor in force.
float factor_in_use();

} // namespace zanth::drawdist
