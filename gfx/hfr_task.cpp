#include "gfx/hfr_task.h"

namespace zanth::hfr {

// Stand-ins until the interpolation task hooks land.
void begin_task(Lumara::State*, std::uint8_t*, std::uint32_t) {}

void on_command(std::uint64_t, Lumara::State*, std::uint32_t, std::uint32_t, std::uint32_t) {}

void end_task(Lumara::State*) {}

} // namespace zanth::hfr
