/*
 * Stores register sets and intervals in two independent rings of three slots, each overwriting its
 * oldest value, and turns three equal intervals into a rate.
 */
#include "lumara/frame/vi_history.h"

namespace Lumara {

void VIHistory::pushVI(const VI& vi, uint32_t width) {
    newest = (newest + 1) % 3;
    entries[newest] = {vi, width};
}

void VIHistory::pushInterval(uint32_t frames) {
    newestInterval = (newestInterval + 1) % 3;
    intervals[newestInterval] = frames;
}

uint32_t VIHistory::framerate() const {
    const uint32_t interval = intervals[0];
    if (interval == 0 || intervals[1] != interval || intervals[2] != interval) return 0;
    // Whole division: an interval of 2 gives 30, and one above 60 gives 0.
    return 60 / interval;
}

} // namespace Lumara
