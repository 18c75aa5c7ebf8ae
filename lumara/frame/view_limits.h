// How much of a frame the debugger's view limits let the workload thread render: the pairs up to
// the viewed one, and a budget of draw calls counted over the pairs in order.
#pragma once

#include <cstdint>
#include <vector>

namespace Lumara {

class Workload;

struct ViewLimits {
    uint32_t pairCount = 0;              // pairs rendered, from the first
    std::vector<uint32_t> pairDrawCalls; // per rendered pair: its first draw calls that are rendered
};

// From the workload's snapshot of the view: the last pair (-1 all) and the last draw call (-1 all).
ViewLimits viewLimits(const Workload& workload);

} // namespace Lumara
