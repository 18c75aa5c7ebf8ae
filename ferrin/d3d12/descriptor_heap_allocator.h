// Hands out contiguous runs of one descriptor heap: best fit over the free blocks, and a freed run
// merges with its free neighbours. Nothing is ever moved. Safe to use from several threads.
#pragma once

#include "ferrin/d3d12/d3d12_values.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace ferrin {

// The device's four heaps: how many descriptors each holds and whether shaders see it.
struct D3D12DescriptorHeapShape {
    D3D12DescriptorHeapType type;
    std::uint32_t size;
    bool shaderVisible;
};

inline constexpr D3D12DescriptorHeapShape d3d12ViewHeapShape = {D3D12DescriptorHeapType::CBV_SRV_UAV, 65536,
                                                                true};
inline constexpr D3D12DescriptorHeapShape d3d12SamplerHeapShape = {D3D12DescriptorHeapType::SAMPLER, 1024,
                                                                   true};
inline constexpr D3D12DescriptorHeapShape d3d12ColorTargetHeapShape = {D3D12DescriptorHeapType::RTV, 16384,
                                                                       false};
inline constexpr D3D12DescriptorHeapShape d3d12DepthTargetHeapShape = {D3D12DescriptorHeapType::DSV, 16384,
                                                                       false};

// The handle of descriptor `index` of a heap whose descriptor 0 is at `start`.
constexpr std::uint64_t descriptorHandleAt(std::uint64_t start, std::uint32_t index,
                                           std::uint32_t increment) {
    return start + std::uint64_t(index) * increment;
}

class D3D12DescriptorAllocator {
public:
    // What allocate answers when no run fits.
    static constexpr std::uint32_t noSpace = 0xFFFFFFFF;

    // `size` descriptors, all free: one block at 0. A heap whose creation failed is given 0.
    explicit D3D12DescriptorAllocator(std::uint32_t size);

    // The first index of `count` free descriptors (the smallest block that fits; among blocks of one
    // length the one freed first), or noSpace.
    std::uint32_t allocate(std::uint32_t count);
    // Returns a run that allocate handed out; a count of 0 returns nothing.
    void free(std::uint32_t offset, std::uint32_t count);

    std::uint32_t size() const { return size_; }
    std::uint32_t freeCount() const;
    // The free blocks as (offset, length), in offset order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> freeBlocks() const;

private:
    // Length to offset; equal lengths in the order they were entered.
    using BySize = std::multimap<std::uint32_t, std::uint32_t>;
    struct Block {
        std::uint32_t length;
        BySize::iterator bySize;
    };
    using ByOffset = std::map<std::uint32_t, Block>;

    void addBlock(std::uint32_t offset, std::uint32_t length);
    void removeBlock(ByOffset::iterator block);

    const std::uint32_t size_;
    mutable std::mutex mutex_;
    std::uint32_t freeCount_;
    ByOffset byOffset_;
    BySize bySize_;
};

} // namespace ferrin
