// How close the renderer's precise sleep wakes to its deadline, against a plain
// std::this_thread::sleep_until to the same deadlines measured in the same run. The ratio of their
// mean overshoots is the figure to watch (below 1: the precise sleep is closer).
#include "lumara/app/precise_sleep.h"
#include "lumara/app/steady_clock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

// Nanoseconds past the deadline at which the wait returned.
template <typename Wait> double overshoot(std::int64_t wait_ns, Wait wait) {
    const std::int64_t deadline = Lumara::steadyNanoseconds() + wait_ns;
    wait(deadline);
    return static_cast<double>(Lumara::steadyNanoseconds() - deadline);
}

void plain_sleep_until(std::int64_t deadline) {
    const std::chrono::steady_clock::time_point point{std::chrono::nanoseconds(deadline)};
    std::this_thread::sleep_until(point);
}

void BM_PreciseSleepVersusSleepUntil(benchmark::State& state) {
    const std::int64_t wait_ns = state.range(0) * 1000;
    double precise_ns = 0;
    double plain_ns = 0;
    for (auto _ : state) {
        precise_ns += overshoot(wait_ns, &Lumara::preciseSleepUntil);
        plain_ns += overshoot(wait_ns, &plain_sleep_until);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["precise_overshoot_us"] = precise_ns / rounds / 1000.0;
    state.counters["plain_overshoot_us"] = plain_ns / rounds / 1000.0;
    state.counters["precise_to_plain_ratio"] = plain_ns > 0 ? precise_ns / plain_ns : 0.0;
}
// Waits of 0.5, 2 and 8 ms, the range of what a frame's pacing leaves to wait.
BENCHMARK(BM_PreciseSleepVersusSleepUntil)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace
