// Command-line options of the high-frame-rate interpolation, with the transform ids' and the HUD
// anchoring's, and the values they set.
#pragma once

#include <cstdint>

namespace zanth::hfr {

// Set once at start-up, before the graphics thread runs.
struct Options {
    bool tags = true;       // --hfr-tags: projection tags and the neutral groups of a cut
    float cut_jump = 8.0f;  // --hfr-cut-jump F[:M]
    float cut_min = 40.0f;
    float cut_angle = 25.0f; // --hfr-cut-angle, degrees
};
Options& options();

// Offered each command-line word that the host's own options did not take. True when the word at
// `index` is one of these options and a value follows (then `index` points at the value, which the
// caller steps past); an option without its value is not taken and so reported as unknown.
bool parse_option(int count, const char* const* words, int& index);

} // namespace zanth::hfr
