// The texture map's use order: slots linked from the most to the least recently used, each with the
// frame of its last use. The links are arrays indexed by slot, so moving a slot to the front touches
// a few words of contiguous memory instead of list nodes spread over the heap.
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
    // Moves a linked slot to the front.
    void moveToFront(uint32_t slot, uint64_t frame);
    void remove(uint32_t slot);

    uint64_t lastUse(uint32_t slot) const { return lastUses_[slot]; }
    // The least recently used slot, and each slot's neighbour towards the front; none past the end.
    uint32_t back() const { return tail_; }
    uint32_t towardsFront(uint32_t slot) const { return previous_[slot]; }
    uint32_t front() const { return head_; }
    uint32_t size() const { return size_; }

private:
    void unlink(uint32_t slot);
    void linkFront(uint32_t slot);

    std::vector<uint32_t> previous_; // towards the front
    std::vector<uint32_t> next_;     // towards the back
    std::vector<uint64_t> lastUses_;
    uint32_t head_ = none;
    uint32_t tail_ = none;
    uint32_t size_ = 0;
};

} // namespace Lumara
