// A ring of recent interval lengths in milliseconds, for the developer windows' graphs and
// averages. Not synchronised: each timer belongs to one thread.
#pragma once

#include <cstdint>
#include <vector>

namespace Lumara {

class ProfilingTimer {
public:
    // A ring of `size` values (at least one), all 0.
    explicit ProfilingTimer(std::uint32_t size);

    void reset(); // accumulated time back to 0
    void clear(); // every value, the ring index and the accumulated time back to 0
    void start();
    // Adds the time since `start`, in whole microseconds, to the accumulated milliseconds.
    void end();
    void log();              // the accumulated time into the ring
    void logValue(double x); // x into the ring
    // Logs the time since the previous call (about 0 on the first call) and starts again.
    void logAndRestart();

    std::uint32_t getIndex() const { return index_; }
    std::uint32_t getSize() const { return static_cast<std::uint32_t>(values_.size()); }
    const double* getData() const { return values_.data(); }
    // The mean of the whole ring, unfilled slots (zeros) included.
    double getAverage() const;

private:
    void advance();

    std::vector<double> values_;
    std::uint32_t index_ = 0;
    double accumulated_ = 0.0;
    std::int64_t startTime_ = 0; // steady-clock nanoseconds; 0 while not started
};

} // namespace Lumara
