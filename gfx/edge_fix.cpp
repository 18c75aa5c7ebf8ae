#include "gfx/edge_fix.h"

namespace zanth::dledit {

std::atomic<std::uint64_t> edge_fix_count{0};
std::atomic<std::uint64_t> ring_clear_count{0};

// Stand-in until the edge fix lands: nothing is rewritten.
void apply_edge_fix(std::uint8_t*, std::uint32_t) {}

} // namespace zanth::dledit
