/*
 * Hands out contiguous descriptor ranges by best fit and merges freed ranges with their free
 * neighbours. Two maps describe the same free blocks: one by offset to find neighbours, one by
 * length to find a fit. Each offset entry holds the iterator of its length entry, so both maps
 * must change together, through addBlock and removeBlock. These helpers take no lock; allocate and
 * free hold the mutex around them.
 */
#include "ferrin/d3d12/descriptor_heap_allocator.h"

namespace ferrin {

D3D12DescriptorAllocator::D3D12DescriptorAllocator(std::uint32_t size) : size_(size), freeCount_(size) {
    if (size > 0) addBlock(0, size);
}

void D3D12DescriptorAllocator::addBlock(std::uint32_t offset, std::uint32_t length) {
    // A multimap inserts after the equal keys already there, so equal lengths stay in the order they
    // were freed.
    byOffset_.emplace(offset, Block{length, bySize_.emplace(length, offset)});
}

void D3D12DescriptorAllocator::removeBlock(ByOffset::iterator block) {
    // Goes first, since the iterator it needs is stored in the entry erased next.
    bySize_.erase(block->second.bySize);
    byOffset_.erase(block);
}

std::uint32_t D3D12DescriptorAllocator::allocate(std::uint32_t count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (freeCount_ < count) return noSpace;
    const BySize::iterator fit = bySize_.lower_bound(count);
    // The total can suffice while no single block does: two free blocks of 4 cannot serve a
    // request for 6.
    if (fit == bySize_.end()) return noSpace;
    const ByOffset::iterator block = byOffset_.find(fit->second);
    const std::uint32_t offset = block->first;
    const std::uint32_t length = block->second.length;
    removeBlock(block);
    // The tail stays free: taking 10 from a block of 64 at offset 0 leaves 54 at offset 10.
    if (length > count) addBlock(offset + count, length - count);
    freeCount_ -= count;
    return offset;
}

void D3D12DescriptorAllocator::free(std::uint32_t offset, std::uint32_t count) {
    if (count == 0) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    freeCount_ += count;
    std::uint32_t start = offset;
    std::uint32_t length = count;
    // The first free block after the range; the one before it is the only other candidate for
    // merging. With 0 to 3 and 8 to 11 free, freeing 4 at offset 4 leaves one block of 12 at 0.
    ByOffset::iterator next = byOffset_.upper_bound(offset);
    if (next != byOffset_.begin()) {
        const ByOffset::iterator previous = std::prev(next);
        if (previous->first + previous->second.length == offset) {
            start = previous->first;
            length += previous->second.length;
            removeBlock(previous);
        }
    }
    if (next != byOffset_.end() && next->first == offset + count) {
        length += next->second.length;
        removeBlock(next);
    }
    addBlock(start, length);
}

std::uint32_t D3D12DescriptorAllocator::freeCount() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return freeCount_;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> D3D12DescriptorAllocator::freeBlocks() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
    for (const auto& [offset, block] : byOffset_) blocks.emplace_back(offset, block.length);
    return blocks;
}

} // namespace ferrin
