// How much of the machine the renderer takes: worker threads follow the hardware thread count, the
// replacement-texture pool follows the video memory.
#pragma once

#include <cstdint>

namespace Lumara {

struct WorkerCounts {
    std::uint32_t shaderCacheFirst = 1;  // the shader cache's first pool
    std::uint32_t shaderCacheSecond = 1; // the shader cache's second pool
    std::uint32_t textureStreaming = 1;
};

// n/2 and n - 2 for the shader cache, n/4 for texture streaming, each at least 1.
WorkerCounts workerCounts(std::uint32_t hardwareThreads);

// Two thirds of the dedicated video memory, at least 512 MiB.
std::uint64_t replacementPoolBudget(std::uint64_t dedicatedVideoMemory);

} // namespace Lumara
