// The host's widescreen state that the framebuffer renderer reads, and the counters it moves for the
// host's status text. The game-specific graphics code sets the flags at the start of every display-list
// task; until it does, both read as off, which turns the split-screen and band rules off.
#pragma once

#include <atomic>
#include <cstdint>

namespace zanth::widescreen {

// The host's current widescreen mode for this display-list task.
inline std::atomic<std::uint8_t> task_wide_flag{0};
// Set to 1 by the host at the start of every display-list task; the band rule reads it.
inline std::atomic<std::uint8_t> task_split_flag{0};

// Process-wide counts of split-screen decisions: views drawn wide as a half of a split screen, fills
// stretched as such a half, and full-width fills given a compressed second rectangle (bands).
struct RendererCounters {
    std::atomic<std::uint64_t> views{0};
    std::atomic<std::uint64_t> fills{0};
    std::atomic<std::uint64_t> bands{0};
};

inline RendererCounters renderer_counters;

} // namespace zanth::widescreen
