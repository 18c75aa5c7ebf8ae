// A point on the steady clock, for measuring how long something took.
#pragma once

#include "lumara/app/steady_clock.h"

#include <cstdint>

namespace Lumara {

struct Timestamp {
    std::int64_t nanoseconds = steadyNanoseconds(); // when the stamp was taken

    static Timestamp now() { return Timestamp(); }

    // Whole microseconds since the stamp (integer division).
    std::int64_t elapsedMicroseconds() const { return (steadyNanoseconds() - nanoseconds) / 1000; }
    double elapsedMilliseconds() const { return static_cast<double>(elapsedMicroseconds()) / 1000.0; }
    double elapsedSeconds() const { return static_cast<double>(elapsedMicroseconds()) / 1000000.0; }
};

} // namespace Lumara
