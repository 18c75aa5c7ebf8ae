#include "lumara/textures/use_order.h"

namespace Lumara {

void UseOrder::grow(uint32_t count) {
    if (count <= lastUses_.size()) return;
    previous_.resize(count, none);
    next_.resize(count, none);
    lastUses_.resize(count, 0);
}

void UseOrder::pushFront(uint32_t slot, uint64_t frame) {
    lastUses_[slot] = frame;
    linkFront(slot);
    size_ += 1;
}

void UseOrder::moveToFront(uint32_t slot, uint64_t frame) {
    lastUses_[slot] = frame;
    if (head_ == slot) return;
    unlink(slot);
    linkFront(slot);
}

void UseOrder::remove(uint32_t slot) {
    unlink(slot);
    size_ -= 1;
}

void UseOrder::unlink(uint32_t slot) {
    const uint32_t before = previous_[slot];
    const uint32_t after = next_[slot];
    if (before != none)
        next_[before] = after;
    else
        head_ = after;
    if (after != none)
        previous_[after] = before;
    else
        tail_ = before;
    previous_[slot] = none;
    next_[slot] = none;
}

void UseOrder::linkFront(uint32_t slot) {
    previous_[slot] = none;
    next_[slot] = head_;
    if (head_ != none)
        previous_[head_] = slot;
    else
        tail_ = slot;
    head_ = slot;
}

} // namespace Lumara
