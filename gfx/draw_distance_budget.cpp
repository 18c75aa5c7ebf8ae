#include "gfx/draw_distance_budget.h"

namespace zanth::drawdist {

// Stand-in until the draw-distance governor lands: no task is counted.
void budget_task(std::uint8_t*, const void*, std::uint32_t) {}

} // namespace zanth::drawdist
