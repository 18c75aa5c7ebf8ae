#include "gfx/edge_fix.h"

namespace zanth::dledit {

// Stand-in until the edge fix lands: nothing is rewritten.
void apply_edge_fix(std::uint8_t*, std::uint32_t) {}

} // namespace zanth::dledit
