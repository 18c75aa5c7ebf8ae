// The texture map's index from texture hash to slot: an open-addressed table of hash and slot pairs
// with linear probing, looked up for every texture every draw uses. One probe usually reads one cache
// line, where a node-based map follows a bucket and a node; erasing shifts the entries behind back,
// so no tombstones slow later lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lumara {

class SlotIndex {
public:
    static constexpr uint32_t none = UINT32_MAX;

    // The hash's slot; none for a hash without one.
    uint32_t find(uint64_t hash) const {
        if (size_ == 0) return none;
        for (std::size_t at = home(hash);; at = (at + 1) & mask_) {
            const Entry& entry = entries_[at];
            if (entry.slot == none) return none;
            if (entry.hash == hash) return entry.slot;
        }
    }
    // Starts reading the memory a find of the hash reads.
    void prefetch(uint64_t hash) const {
        if (size_ != 0) __builtin_prefetch(&entries_[home(hash)]);
    }
    // Gives the hash the slot, over any slot it had.
    void assign(uint64_t hash, uint32_t slot);
    // Forgets the hash; nothing for a hash without a slot.
    void erase(uint64_t hash);
    uint32_t size() const { return size_; }

private:
    struct Entry {
        uint64_t hash = 0;
        uint32_t slot = none;
    };

    // Fibonacci hashing spreads hashes that differ only in their low or high bits.
    std::size_t home(uint64_t hash) const { return std::size_t((hash * 0x9E3779B97F4A7C15ull) >> shift_); }
    void grow();

    std::vector<Entry> entries_;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
    uint32_t size_ = 0;
};

} // namespace Lumara
