#include "lumara/textures/slot_index.h"

#include <cstddef>
#include <utility>

namespace Lumara {

namespace {

constexpr std::size_t firstCapacity = 64;

} // namespace

void SlotIndex::assign(uint64_t hash, uint32_t slot) {
    // At most half full, so probe runs stay short.
    if (2 * (std::size_t(size_) + 1) > entries_.size()) grow();
    std::size_t at = home(hash);
    for (; entries_[at].slot != none; at = (at + 1) & mask_) {
        if (entries_[at].hash == hash) {
            entries_[at].slot = slot;
            return;
        }
    }
    entries_[at] = {hash, slot};
    size_ += 1;
}

void SlotIndex::erase(uint64_t hash) {
    if (size_ == 0) return;
    std::size_t hole = home(hash);
    for (;; hole = (hole + 1) & mask_) {
        if (entries_[hole].slot == none) return;
        if (entries_[hole].hash == hash) break;
    }
    // Entries after the hole whose home lies at or before it move back into it, so that every entry
    // stays reachable from its home without a gap.
    for (std::size_t at = (hole + 1) & mask_; entries_[at].slot != none; at = (at + 1) & mask_) {
        const std::size_t wanted = home(entries_[at].hash);
        if (((at - wanted) & mask_) >= ((at - hole) & mask_)) {
            entries_[hole] = entries_[at];
            hole = at;
        }
    }
    entries_[hole] = Entry{};
    size_ -= 1;
}

void SlotIndex::grow() {
    std::vector<Entry> old = std::move(entries_);
    const std::size_t capacity = old.empty() ? firstCapacity : 2 * old.size();
    entries_.assign(capacity, Entry{});
    mask_ = capacity - 1;
    shift_ = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
    size_ = 0;
    for (const Entry& entry : old) {
        if (entry.slot != none) assign(entry.hash, entry.slot);
    }
}

} // namespace Lumara
