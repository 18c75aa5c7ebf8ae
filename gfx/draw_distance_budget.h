// The draw-distance budget: per-task accounting of the extended draw distance's cost, which the
// governor uses to lower the far-plane factor under load.
#pragma once

#include <cstdint>

namespace zanth::drawdist {

// Accounts one graphics task before the renderer parses it.
// Stand-in: the governor is not built yet, so nothing is counted.
void budget_task(std::uint8_t* rdram, const void* data, std::uint32_t data_size);

} // namespace zanth::drawdist
