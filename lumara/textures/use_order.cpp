/*
 * Grows the slot records and links or unlinks slots, keeping their count in step.
 */
#include "lumara/textures/use_order.h"

namespace Lumara {

void UseOrder::grow(uint32_t count) {
    // Never shrinks, so linked slots keep their records.
    if (count <= links_.size()) return;
    links_.resize(count);
}

void UseOrder::pushFront(uint32_t slot, uint64_t frame) {
    links_[slot].lastUse = frame;
    linkFront(slot);
    size_ += 1;
}

void UseOrder::remove(uint32_t slot) {
    unlink(slot);
    size_ -= 1;
}

} // namespace Lumara
