/*
 * Accumulates render times in one shared set of atomic counters.
 */
#include "lumara/frame/interpolation_stats.h"

namespace Lumara {

void InterpolationStats::recordRenderTime(uint64_t microseconds) {
    workloads += 1;
    totalRenderMicroseconds += microseconds;
    uint64_t maximum = maxRenderMicroseconds.load();
    // A failed exchange reloads `maximum`, so the loop ends once another thread has stored a value
    // at least as large.
    while (maximum < microseconds && !maxRenderMicroseconds.compare_exchange_weak(maximum, microseconds)) {
    }
}

InterpolationStats& interpolationStats() {
    static InterpolationStats stats;
    return stats;
}

} // namespace Lumara
