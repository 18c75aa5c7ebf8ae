// A scope that times a piece of host work: on leaving it adds the elapsed nanoseconds to a run
// statistic, raises a maximum and leaves a span in the frame-time recorder.
#pragma once

#include "host/stats.h"

#include <cstdint>

namespace zanth {

class TimedSection {
public:
    // `name` must be a constant text (the recorder keeps the pointer); `maximum` may be null.
    TimedSection(const char* name, Stats::Counter* total, Stats::Counter* maximum);
    ~TimedSection();
    TimedSection(const TimedSection&) = delete;
    TimedSection& operator=(const TimedSection&) = delete;

private:
    const char* name_;
    Stats::Counter* total_;
    Stats::Counter* maximum_;
    std::uint64_t start_;
};

} // namespace zanth
