#include "lumara/textures/use_order.h"

namespace Lumara {

void UseOrder::grow(uint32_t count) {
    if (count <= links_.size()) return;
    links_.resize(count);
}

void UseOrder::pushFront(uint32_t slot, uint64_t frame) {
    links_[slot].lastUse = frame;
    linkFront(slot);
    size_ += 1;
}

void UseOrder::moveToFront(uint32_t slot, uint64_t frame) {
    links_[slot].lastUse = frame;
    if (head_ == slot) return;
    unlink(slot);
    linkFront(slot);
}

void UseOrder::remove(uint32_t slot) {
    unlink(slot);
    size_ -= 1;
}

void UseOrder::unlink(uint32_t slot) {
    Link& link = links_[slot];
    if (link.previous != none)
        links_[link.previous].next = link.next;
    else
        head_ = link.next;
    if (link.next != none)
        links_[link.next].previous = link.previous;
    else
        tail_ = link.previous;
    link.previous = none;
    link.next = none;
}

void UseOrder::linkFront(uint32_t slot) {
    links_[slot].previous = none;
    links_[slot].next = head_;
    if (head_ != none)
        links_[head_].previous = slot;
    else
        tail_ = slot;
    head_ = slot;
}

} // namespace Lumara
