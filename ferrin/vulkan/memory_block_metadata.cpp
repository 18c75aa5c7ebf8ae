/*
 * Keeps the books for one memory block: which offsets are taken and where the next allocation
 * goes, without touching the memory itself. The free-list kind reuses any gap, while the linear
 * kind appends and wraps like a ring. Neither locks, so callers must serialise their calls, and an
 * offset returned by allocate is the key for free.
 */
#include "ferrin/vulkan/memory_block_metadata.h"

#include <deque>
#include <map>

namespace ferrin {

namespace {

class FreeListMetadata final : public MemoryBlockMetadata {
public:
    explicit FreeListMetadata(std::uint64_t blockSize) { freeRanges_[0] = blockSize; }

    // Best fit: the smallest free range that still holds the size after alignment, found by
    // walking them all.
    std::optional<std::uint64_t> allocate(std::uint64_t size, std::uint64_t alignment) override {
        if (size == 0) return std::nullopt;
        auto best = freeRanges_.end();
        for (auto it = freeRanges_.begin(); it != freeRanges_.end(); ++it) {
            const std::uint64_t start = alignUp(it->first, alignment);
            const std::uint64_t end = it->first + it->second;
            // Aligning can push start past the range's end; testing that first keeps the unsigned
            // subtraction from wrapping.
            if (start > end || end - start < size) continue;
            if (best == freeRanges_.end() || it->second < best->second) best = it;
        }
        if (best == freeRanges_.end()) return std::nullopt;
        const std::uint64_t rangeStart = best->first;
        const std::uint64_t rangeEnd = best->first + best->second;
        const std::uint64_t offset = alignUp(rangeStart, alignment);
        freeRanges_.erase(best);
        // Padding and tail stay free. Taking 64 bytes at alignment 64 from the range 100 to 300
        // gives offset 128 and leaves 100 to 128 and 192 to 300.
        if (offset > rangeStart) freeRanges_[rangeStart] = offset - rangeStart;
        if (offset + size < rangeEnd) freeRanges_[offset + size] = rangeEnd - (offset + size);
        allocations_[offset] = size;
        return offset;
    }

    void free(std::uint64_t offset) override {
        auto allocation = allocations_.find(offset);
        // An unknown or already freed offset is ignored.
        if (allocation == allocations_.end()) return;
        std::uint64_t start = offset;
        std::uint64_t end = offset + allocation->second;
        allocations_.erase(allocation);
        // Merge with the free neighbours on both sides.
        auto next = freeRanges_.lower_bound(start);
        if (next != freeRanges_.end() && next->first == end) {
            end += next->second;
            next = freeRanges_.erase(next);
        }
        if (next != freeRanges_.begin()) {
            auto previous = std::prev(next);
            if (previous->first + previous->second == start) {
                start = previous->first;
                freeRanges_.erase(previous);
            }
        }
        freeRanges_[start] = end - start;
    }

    bool empty() const override { return allocations_.empty(); }

private:
    // Neighbouring ranges never touch, because free merges them.
    std::map<std::uint64_t, std::uint64_t> freeRanges_;  // offset -> size
    std::map<std::uint64_t, std::uint64_t> allocations_; // offset -> size
};

class LinearMetadata final : public MemoryBlockMetadata {
public:
    explicit LinearMetadata(std::uint64_t blockSize) : blockSize_(blockSize) {}

    // In a block of 100 with live ranges 0 to 40 and 40 to 80, freeing the first and asking for 30
    // finds 20 left at the end, so the new range wraps to offset 0. The next must then end by 40.
    std::optional<std::uint64_t> allocate(std::uint64_t size, std::uint64_t alignment) override {
        if (size == 0) return std::nullopt;
        if (live_.empty()) return place(0, size, false);
        const std::uint64_t after = alignUp(live_.back().offset + live_.back().size, alignment);
        // Once wrapped, new allocations sit below the oldest live one.
        const std::uint64_t limit = wrapped() ? live_.front().offset : blockSize_;
        if (after <= limit && limit - after >= size) return place(after, size, wrapped());
        if (!wrapped() && size <= live_.front().offset) return place(0, size, true);
        return std::nullopt;
    }

    // A range freed in the middle is only marked; its space returns once the ranges on one side of
    // it are gone too.
    void free(std::uint64_t offset) override {
        for (Range& range : live_) {
            if (range.offset == offset && !range.freed) {
                range.freed = true;
                break;
            }
        }
        while (!live_.empty() && live_.front().freed) live_.pop_front();
        while (!live_.empty() && live_.back().freed) live_.pop_back();
        // With the oldest allocations gone, the wrapped ones are the oldest: the ring starts over.
        if (!live_.empty() && live_.front().afterWrap) {
            // Clearing the marks makes the block's end the limit again.
            for (Range& range : live_) range.afterWrap = false;
        }
    }

    bool empty() const override { return live_.empty(); }

private:
    struct Range {
        std::uint64_t offset;
        std::uint64_t size;
        bool afterWrap;
        bool freed;
    };

    // The newest range tells whether appending now happens below the oldest one.
    bool wrapped() const { return !live_.empty() && live_.back().afterWrap; }

    std::optional<std::uint64_t> place(std::uint64_t offset, std::uint64_t size, bool afterWrap) {
        // Comparing by subtraction avoids overflow in offset + size.
        if (offset > blockSize_ || blockSize_ - offset < size) return std::nullopt;
        live_.push_back({offset, size, afterWrap, false});
        return offset;
    }

    std::uint64_t blockSize_;
    std::deque<Range> live_; // in allocation order
};

} // namespace

std::unique_ptr<MemoryBlockMetadata> makeFreeListMetadata(std::uint64_t blockSize) {
    return std::make_unique<FreeListMetadata>(blockSize);
}

std::unique_ptr<MemoryBlockMetadata> makeLinearMetadata(std::uint64_t blockSize) {
    return std::make_unique<LinearMetadata>(blockSize);
}

} // namespace ferrin
