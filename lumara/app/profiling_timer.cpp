/*
 * Measures intervals and keeps the latest in a ring: start and end add to a running total, which
 * log stores at the index before moving it on.
 */
#include "lumara/app/profiling_timer.h"

#include "lumara/app/steady_clock.h"

#include <algorithm>
#include <numeric>

namespace Lumara {

// One slot at least keeps the modulus in advance and the divisor in getAverage above 0.
ProfilingTimer::ProfilingTimer(std::uint32_t size) : values_(std::max<std::uint32_t>(size, 1), 0.0) {}

void ProfilingTimer::reset() {
    accumulated_ = 0.0;
}

void ProfilingTimer::clear() {
    std::fill(values_.begin(), values_.end(), 0.0);
    index_ = 0;
    accumulated_ = 0.0;
}

void ProfilingTimer::start() {
    startTime_ = steadyNanoseconds();
}

void ProfilingTimer::end() {
    const std::int64_t microseconds = (steadyNanoseconds() - startTime_) / 1000;
    // Several start and end pairs add up to one logged value until reset.
    accumulated_ += static_cast<double>(microseconds) / 1000.0;
    startTime_ = 0;
}

void ProfilingTimer::log() {
    logValue(accumulated_);
}

void ProfilingTimer::logValue(double x) {
    values_[index_] = x;
    advance();
}

void ProfilingTimer::logAndRestart() {
    // Without a start time, end would measure from the clock's epoch; starting here makes the
    // first value about 0.
    if (startTime_ == 0) {
        reset();
        start();
    }
    end();
    log();
    reset();
    start();
}

double ProfilingTimer::getAverage() const {
    return std::accumulate(values_.begin(), values_.end(), 0.0) / static_cast<double>(values_.size());
}

void ProfilingTimer::advance() {
    index_ = (index_ + 1) % getSize();
}

} // namespace Lumara
