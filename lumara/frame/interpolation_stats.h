// Process-wide counters of frame interpolation, read by the host's statistics line and its
// frame-time sampler, and the capture of one workload's world transforms that the host's
// diagnostics ask for.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Lumara {

struct InterpolationStats {
    std::atomic<uint64_t> matchedWorkloads{0};
    std::atomic<uint64_t> interpolatingWorkloads{0};
    std::atomic<uint64_t> worldTransforms{0};
    std::atomic<uint64_t> pairedWorldTransforms{0};
    std::atomic<uint64_t> excludedTransforms{0};
    std::atomic<uint64_t> viewProjTransforms{0};
    std::atomic<uint64_t> pairedViewProjTransforms{0};
    std::atomic<uint64_t> renderedFrames{0};
    std::atomic<uint64_t> droppedFrames{0};
    std::atomic<uint64_t> workloads{0};
    std::atomic<uint64_t> totalRenderMicroseconds{0};
    std::atomic<uint64_t> maxRenderMicroseconds{0}; // a reader exchanges it with 0

    // Set by the diagnostics; the next workload that reaches matching fills the list and clears it.
    std::atomic<bool> captureRequest{false};
    std::mutex captureMutex;
    // One entry per world transform: RDRAM address × 4 + 2 × excluded + paired.
    std::vector<uint64_t> captureList;

    // Raises the maximum to the value unless it is already larger.
    void recordRenderTime(uint64_t microseconds);
};

InterpolationStats& interpolationStats();

// The capture entry of one world transform.
inline uint64_t captureEntry(uint32_t address, bool excluded, bool paired) {
    return uint64_t{address} * 4 + (excluded ? 2 : 0) + (paired ? 1 : 0);
}

} // namespace Lumara
