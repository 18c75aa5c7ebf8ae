/*
 * Keeps copies of recent scans in a fixed array under one mutex: saving overwrites the slot at
 * `next` and moves on, while reading starts there.
 */
#include "gfx/ids_ring.h"

#include <array>
#include <mutex>

namespace zanth::ids {

namespace {

struct Ring {
    std::mutex lock;
    std::array<TaskScan, ring_slots> slots;
    std::size_t next = 0; // always the oldest slot
};

Ring& ring() {
    static Ring instance;
    return instance;
}

} // namespace

void save_to_ring() {
    Ring& r = ring();
    const std::lock_guard hold(r.lock);
    r.slots[r.next] = current_scan();
    r.next = (r.next + 1) % ring_slots;
}

std::vector<TaskScan> ring_oldest_first() {
    Ring& r = ring();
    std::vector<TaskScan> copy;
    copy.reserve(ring_slots);
    const std::lock_guard hold(r.lock);
    // With `next` at 3 the slots come out as 3 to 11, then 0 to 2.
    for (std::size_t k = 0; k < ring_slots; ++k) copy.push_back(r.slots[(r.next + k) % ring_slots]);
    return copy;
}

} // namespace zanth::ids
