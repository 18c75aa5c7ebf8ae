/*
 * Owns the single shared counter set and a lock-free way to record maxima.
 */
#include "host/stats.h"

namespace zanth {

Stats& stats() {
    static Stats instance;
    return instance;
}

void raise_to(Stats::Counter& counter, uint64_t value) {
    uint64_t seen = counter.load(std::memory_order_relaxed);
    // A failed exchange refreshes seen, so a larger concurrent value ends the loop.
    while (value > seen && !counter.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

} // namespace zanth
