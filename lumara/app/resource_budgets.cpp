/*
 * Derives thread counts and a memory budget by integer arithmetic with lower bounds.
 */
#include "lumara/app/resource_budgets.h"

namespace Lumara {

WorkerCounts workerCounts(std::uint32_t n) {
    WorkerCounts counts;
    // The tests before each division or subtraction also cover n = 0, where n - 2 would wrap.
    counts.shaderCacheFirst = n >= 2 ? n / 2 : 1;
    counts.shaderCacheSecond = n >= 4 ? n - 2 : 1;
    counts.textureStreaming = n >= 4 ? n / 4 : 1;
    return counts;
}

std::uint64_t replacementPoolBudget(std::uint64_t dedicatedVideoMemory) {
    constexpr std::uint64_t floor = 0x20000000;
    // Dividing first avoids overflow, and the remainder's share keeps the result exact: 8 gives 4
    // + 1 = 5.
    const std::uint64_t twoThirds = dedicatedVideoMemory / 3 * 2 + dedicatedVideoMemory % 3 * 2 / 3;
    return twoThirds > floor ? twoThirds : floor;
}

} // namespace Lumara
