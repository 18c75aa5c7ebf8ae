// The build progress record: written by the build thread and its compile workers, read by
// the building page on the window's thread, so every field is an atomic read on its own.
#pragma once

#include <atomic>
#include <cstdint>

namespace zanth::firstrun {

struct BuildProgress {
    std::atomic<uint8_t> cancel{0};       // bit 0: the player asked to cancel
    std::atomic<int32_t> stage{-1};       // -1 before the first stage, 0..6 running, 7 finished
    std::atomic<int32_t> done{0};         // jobs of the running stage that succeeded
    std::atomic<int32_t> total{0};        // jobs of the running stage; 0 when it has none to count
    std::atomic<int32_t> failure_kind{0}; // a FailureKind value
};

// Stage index that means the build finished.
inline constexpr int32_t stage_finished = 7;

} // namespace zanth::firstrun
