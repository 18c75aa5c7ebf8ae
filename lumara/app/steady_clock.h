// The renderer's one clock: steady-clock time in nanoseconds.
#pragma once

#include <chrono>
#include <cstdint>

namespace Lumara {

inline std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace Lumara
