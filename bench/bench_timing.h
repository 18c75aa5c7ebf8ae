// Wall-clock seconds one piece of work takes, for benchmarks that report one measurement as a
// ratio to another taken in the same run.
#pragma once

#include <chrono>

namespace zanth_bench {

template <typename Work> double seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace zanth_bench
