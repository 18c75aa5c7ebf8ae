// How closely the present thread's pacing meets its frame deadlines: each frame waits with the
// precise sleep until the last present plus one period of the target rate, as the present thread
// does while it interpolates. Goal: the median error (wake-up past the deadline) at most 0.05 of the
// frame period of the same run ("p50_error_to_period", at most 0.05).
#include "lumara/app/precise_sleep.h"
#include "lumara/app/steady_clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

void BM_PresentPacing(benchmark::State& state) {
    const std::int64_t period = 1'000'000'000 / state.range(0);
    std::vector<double> errors;
    std::int64_t lastPresent = Lumara::steadyNanoseconds();
    for (auto _ : state) {
        const std::int64_t deadline = lastPresent + period;
        Lumara::preciseSleepUntil(deadline);
        lastPresent = Lumara::steadyNanoseconds();
        errors.push_back(static_cast<double>(lastPresent - deadline));
    }
    std::sort(errors.begin(), errors.end());
    const double median = errors.empty() ? 0.0 : errors[errors.size() / 2];
    state.counters["p50_error_us"] = median / 1000.0;
    state.counters["period_us"] = static_cast<double>(period) / 1000.0;
    state.counters["p50_error_to_period"] = median / static_cast<double>(period);
}
// The common display rates: 60 and 144 Hz.
BENCHMARK(BM_PresentPacing)->Arg(60)->Arg(144)->Unit(benchmark::kMillisecond);

} // namespace
