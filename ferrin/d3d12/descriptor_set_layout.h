// Where the descriptors of a set live on this back end. A set owns one run in the CBV/SRV/UAV heap
// and one in the sampler heap; each binding slot (one per descriptor of its ranges, one for a
// boundless last range) has a position in one of them. Immutable samplers live in the root signature
// as static samplers, so their slots take no place in either run, as the pipeline layout's tables
// give them none.
#pragma once

#include "ferrin/d3d12/descriptor_heap_allocator.h"
#include "ferrin/render_descriptions.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ferrin {

enum class D3D12DescriptorRun : std::uint8_t { VIEW, SAMPLER, STATIC };

struct D3D12DescriptorSlot {
    RenderDescriptorRangeType type = RenderDescriptorRangeType::UNKNOWN;
    D3D12DescriptorRun run = D3D12DescriptorRun::VIEW;
    std::uint32_t position = 0; // in the run; 0 for STATIC
};

// The run a range's descriptors go to: SAMPLER for sampler ranges, STATIC for ranges that carry
// immutable samplers, VIEW for the rest.
D3D12DescriptorRun descriptorRunOf(const RenderDescriptorRange& range);

class D3D12DescriptorSetLayout {
public:
    explicit D3D12DescriptorSetLayout(const RenderDescriptorSetDesc& desc);

    std::uint32_t viewCount() const { return viewCount_; }
    std::uint32_t samplerCount() const { return samplerCount_; }
    const std::vector<D3D12DescriptorSlot>& slots() const { return slots_; }

    // The slot a descriptor index addresses, its position moved on by how far the index lies past
    // the last slot (the elements of a boundless range). Empty when the set has no slots, the slot
    // is STATIC, or the position lies outside its run.
    std::optional<D3D12DescriptorSlot> locate(std::uint32_t descriptorIndex) const;

private:
    std::vector<D3D12DescriptorSlot> slots_;
    std::uint32_t viewCount_ = 0;
    std::uint32_t samplerCount_ = 0;
};

// Prints "Allocator was unable to find free space for the set." (no line end), as sets and
// framebuffers do when a heap has no room.
void reportNoDescriptorSpace();

// A set's two runs, taken from the device's heaps at construction and returned at destruction. When
// either run cannot be had (a line on standard error), the set holds no usable descriptors: it is
// never written nor bound. The heaps must outlive it.
class D3D12DescriptorSetRuns {
public:
    D3D12DescriptorSetRuns(const D3D12DescriptorSetLayout& layout, D3D12DescriptorAllocator& viewHeap,
                           D3D12DescriptorAllocator& samplerHeap);
    ~D3D12DescriptorSetRuns();
    D3D12DescriptorSetRuns(const D3D12DescriptorSetRuns&) = delete;
    D3D12DescriptorSetRuns& operator=(const D3D12DescriptorSetRuns&) = delete;

    bool complete() const { return complete_; }
    std::uint32_t viewOffset() const { return viewOffset_; }
    std::uint32_t viewCount() const { return viewCount_; }
    std::uint32_t samplerOffset() const { return samplerOffset_; }
    std::uint32_t samplerCount() const { return samplerCount_; }

    // The heap index to write a descriptor at, for a slot of the given run (the sampler heap for
    // SAMPLER, the CBV/SRV/UAV heap for VIEW). Empty when the set is not complete or the descriptor
    // index does not address a place in that run.
    std::optional<std::uint32_t> heapIndex(const D3D12DescriptorSetLayout& layout,
                                           std::uint32_t descriptorIndex, D3D12DescriptorRun run) const;

private:
    D3D12DescriptorAllocator& viewHeap_;
    D3D12DescriptorAllocator& samplerHeap_;
    std::uint32_t viewOffset_ = 0;
    std::uint32_t viewCount_ = 0;
    std::uint32_t samplerOffset_ = 0;
    std::uint32_t samplerCount_ = 0;
    bool complete_ = false;
};

// One root descriptor table that binding a set sets: the root parameter and the first descriptor of
// the run (a heap index).
struct D3D12DescriptorTableBinding {
    std::uint32_t rootParameterIndex = 0;
    D3D12DescriptorRun run = D3D12DescriptorRun::VIEW;
    std::uint32_t firstDescriptor = 0;
};

struct D3D12DescriptorTableBindings {
    D3D12DescriptorTableBinding tables[2];
    std::uint32_t count = 0;
};

// The tables for a set bound at a layout's set index: the view run at viewTableIndex and the sampler
// run at samplerTableIndex, each when the set has that run; none for an incomplete set.
D3D12DescriptorTableBindings descriptorTableBindings(const D3D12DescriptorSetRuns& runs,
                                                     std::uint32_t viewTableIndex,
                                                     std::uint32_t samplerTableIndex);

} // namespace ferrin
