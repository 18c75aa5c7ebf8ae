// Command-line options of the high-frame-rate interpolation, the HUD anchoring and the
// transform matching. Stand-in: none of those options exist yet, so no word is taken.
#pragma once

namespace zanth::hfr {

// Offered each command-line word that the host's own options did not take. True when the
// word at `index` is one of these options (then `index` points at its value, which the
// caller steps past). Stand-in: always false, so such words are reported as unknown.
bool parse_option(int count, const char* const* words, int& index);

} // namespace zanth::hfr
