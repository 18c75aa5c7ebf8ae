// Waiting for a deadline with better than scheduler precision: short sleeps while enough time
// remains, then a spin. The present thread paces frames with it.
#pragma once

#include <cstdint>

namespace Lumara {

// How long one 100-microsecond sleep of this thread really takes, learnt from its own sleeps.
struct SleepEstimate {
    double estimate = 0.0001; // seconds: the mean plus two standard deviations
    double mean = 0.0001;
    double m2 = 0.0; // sum of squared deviations from the mean
    std::uint64_t count = 1;

    // Adds one observed sleep (seconds). Sleeps of 2 ms or more (the thread was descheduled)
    // are left out.
    void add(double observed);
};

// The calling thread's estimate.
SleepEstimate& threadSleepEstimate();

// Returns at the steady-clock time `deadline` (nanoseconds); at once when it has passed.
void preciseSleepUntil(std::int64_t deadline);

// The loop of preciseSleepUntil over a clock (`now()` in nanoseconds) and a 100-microsecond
// sleep of the caller's choice.
template <typename Now, typename Sleep>
void sleepUntil(std::int64_t deadline, SleepEstimate& estimate, Now now, Sleep sleep100us) {
    std::int64_t t0 = now();
    if (deadline - t0 < 0) return;
    double remaining = static_cast<double>(deadline - t0) / 1e9;
    while (remaining > estimate.estimate) {
        sleep100us();
        const std::int64_t t = now();
        const double observed = static_cast<double>(t - t0) / 1e9;
        t0 = t;
        estimate.add(observed);
        remaining -= observed;
    }
    while (now() < deadline) {
    }
}

} // namespace Lumara
