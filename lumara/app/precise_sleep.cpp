/*
 * Binds the header's wait loop to the steady clock, to real sleeps and to an estimate kept per
 * thread, which therefore needs no lock.
 */
#include "lumara/app/precise_sleep.h"

#include "lumara/app/steady_clock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace Lumara {

void SleepEstimate::add(double observed) {
    if (observed >= 0.002) return;
    // Welford's running mean and variance.
    ++count;
    // From the initial state, a sleep of 0.0003 s gives delta 0.0002, mean 0.0002, m2 2e-8 and an
    // estimate near 0.00048.
    const double delta = observed - mean;
    mean += delta / static_cast<double>(count);
    m2 += delta * (observed - mean);
    estimate = mean + 2.0 * std::sqrt(m2 / static_cast<double>(count - 1));
}

SleepEstimate& threadSleepEstimate() {
    thread_local SleepEstimate estimate;
    return estimate;
}

void preciseSleepUntil(std::int64_t deadline) {
    sleepUntil(deadline, threadSleepEstimate(), &steadyNanoseconds,
               [] { std::this_thread::sleep_for(std::chrono::microseconds(100)); });
}

} // namespace Lumara
