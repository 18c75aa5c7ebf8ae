// The texture map's use order: slots linked from the most to the least recently used, each with the
// frame of its last use. A slot's links and last use share one 16-byte record in an array indexed by
// slot, so moving a slot to the front touches the records of the slot and its neighbours and nothing
// else.
#pragma once

#include <cstdint>
#include <vector>

namespace Lumara {

class UseOrder {
public:
    static constexpr uint32_t none = UINT32_MAX;

    // Makes room for slots below count, none of them linked.
    void grow(uint32_t count);
    // Links an unlinked slot at the front.
    void pushFront(uint32_t slot, uint64_t frame);
    // Moves a linked slot to the front. Inline: the texture map moves every texture a frame uses.
    void moveToFront(uint32_t slot, uint64_t frame) {
        links_[slot].lastUse = frame;
        if (head_ == slot) return;
        unlink(slot);
        linkFront(slot);
    }
    void remove(uint32_t slot);
    // Starts reading the memory a move of the slot reads first.
    void prefetch(uint32_t slot) const { __builtin_prefetch(&links_[slot]); }

    uint64_t lastUse(uint32_t slot) const { return links_[slot].lastUse; }
    // The least recently used slot, and each slot's neighbour towards the front; none past the end.
    uint32_t back() const { return tail_; }
    uint32_t towardsFront(uint32_t slot) const { return links_[slot].previous; }
    uint32_t front() const { return head_; }
    uint32_t size() const { return size_; }

private:
    void unlink(uint32_t slot) {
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
    void linkFront(uint32_t slot) {
        links_[slot].previous = none;
        links_[slot].next = head_;
        if (head_ != none)
            links_[head_].previous = slot;
        else
            tail_ = slot;
        head_ = slot;
    }

    struct Link {
        uint32_t previous = none; // towards the front
        uint32_t next = none;     // towards the back
        uint64_t lastUse = 0;
    };

    std::vector<Link> links_;
    uint32_t head_ = none;
    uint32_t tail_ = none;
    uint32_t size_ = 0;
};

} // namespace Lumara
