/*
 * Turns a set description into numbered slots, reserves a matching run in each heap, and
 * translates descriptor indices into heap indices. The layout constructor gives each slot its
 * position and totals the two run lengths, which are then the counts the set allocates. For a
 * write, heapIndex adds the run's offset to the position that locate finds, so it must be given
 * the same layout the runs were allocated from: the runs keep offsets and counts, not slots.
 */
#include "ferrin/d3d12/descriptor_set_layout.h"

#include <algorithm>
#include <cstdio>

namespace ferrin {

D3D12DescriptorRun descriptorRunOf(const RenderDescriptorRange& range) {
    // Tested before the type, because a SAMPLER range with immutable samplers would otherwise take
    // places in the sampler run.
    if (range.immutableSampler != nullptr) return D3D12DescriptorRun::STATIC;
    return range.type == RenderDescriptorRangeType::SAMPLER ? D3D12DescriptorRun::SAMPLER
                                                            : D3D12DescriptorRun::VIEW;
}

D3D12DescriptorSetLayout::D3D12DescriptorSetLayout(const RenderDescriptorSetDesc& desc) {
    for (std::uint32_t r = 0; r < desc.descriptorRangesCount; ++r) {
        const RenderDescriptorRange& range = desc.descriptorRanges[r];
        const D3D12DescriptorRun run = descriptorRunOf(range);
        const bool boundless = desc.lastRangeIsBoundless && r + 1 == desc.descriptorRangesCount;
        // A boundless last range gets a single slot but lengthens its run by boundlessRangeSize.
        // Three views followed by a boundless view range of 100 give four slots at positions 0 to
        // 3 and a viewCount_ of 103.
        const std::uint32_t slotCount = boundless ? 1 : range.count;
        const std::uint32_t runGrowth = boundless ? desc.boundlessRangeSize : 1;
        for (std::uint32_t k = 0; k < slotCount; ++k) {
            D3D12DescriptorSlot slot;
            slot.type = range.type;
            slot.run = run;
            if (run == D3D12DescriptorRun::VIEW) {
                slot.position = viewCount_;
                viewCount_ += runGrowth;
            } else if (run == D3D12DescriptorRun::SAMPLER) {
                slot.position = samplerCount_;
                samplerCount_ += runGrowth;
            }
            slots_.push_back(slot);
        }
    }
}

std::optional<D3D12DescriptorSlot> D3D12DescriptorSetLayout::locate(std::uint32_t descriptorIndex) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint32_t last = static_cast<std::uint32_t>(slots_.size() - 1);
    // Indices past the last slot are resolved from that slot. With the 103-view layout, index 50
    // gives m = 3 and position 3 + 47 = 50.
    const std::uint32_t m = std::min(descriptorIndex, last);
    D3D12DescriptorSlot slot = slots_[m];
    if (slot.run == D3D12DescriptorRun::STATIC) return std::nullopt;
    const std::uint64_t position = std::uint64_t(slot.position) + (descriptorIndex - m);
    const std::uint32_t runLength = slot.run == D3D12DescriptorRun::VIEW ? viewCount_ : samplerCount_;
    // The last slot has the highest position in its run, so without a boundless range any index
    // past it fails here. In the 103-view layout, index 103 gives position 103 and is refused.
    if (position >= runLength) return std::nullopt;
    slot.position = static_cast<std::uint32_t>(position);
    return slot;
}

void reportNoDescriptorSpace() {
    std::fputs("Allocator was unable to find free space for the set.", stderr);
    std::fflush(stderr);
}

D3D12DescriptorSetRuns::D3D12DescriptorSetRuns(const D3D12DescriptorSetLayout& layout,
                                               D3D12DescriptorAllocator& viewHeap,
                                               D3D12DescriptorAllocator& samplerHeap)
    : viewHeap_(viewHeap), samplerHeap_(samplerHeap) {
    if (layout.viewCount() > 0) {
        const std::uint32_t offset = viewHeap_.allocate(layout.viewCount());
        if (offset == D3D12DescriptorAllocator::noSpace) {
            reportNoDescriptorSpace();
            return;
        }
        viewOffset_ = offset;
        viewCount_ = layout.viewCount();
    }
    if (layout.samplerCount() > 0) {
        const std::uint32_t offset = samplerHeap_.allocate(layout.samplerCount());
        // The view run is already recorded at this point, so the destructor still returns it
        // although the set stays incomplete.
        if (offset == D3D12DescriptorAllocator::noSpace) {
            reportNoDescriptorSpace();
            return;
        }
        samplerOffset_ = offset;
        samplerCount_ = layout.samplerCount();
    }
    complete_ = true;
}

D3D12DescriptorSetRuns::~D3D12DescriptorSetRuns() {
    // A run that was never obtained still has count 0, which free ignores, so no check of
    // complete_ is needed.
    viewHeap_.free(viewOffset_, viewCount_);
    samplerHeap_.free(samplerOffset_, samplerCount_);
}

std::optional<std::uint32_t> D3D12DescriptorSetRuns::heapIndex(const D3D12DescriptorSetLayout& layout,
                                                               std::uint32_t descriptorIndex,
                                                               D3D12DescriptorRun run) const {
    if (!complete_) return std::nullopt;
    const std::optional<D3D12DescriptorSlot> slot = layout.locate(descriptorIndex);
    // Keeps a sampler position from being added to the view offset, or the reverse. A view run at
    // 200 and position 50 give heap index 250.
    if (!slot || slot->run != run) return std::nullopt;
    return (run == D3D12DescriptorRun::VIEW ? viewOffset_ : samplerOffset_) + slot->position;
}

D3D12DescriptorTableBindings descriptorTableBindings(const D3D12DescriptorSetRuns& runs,
                                                     std::uint32_t viewTableIndex,
                                                     std::uint32_t samplerTableIndex) {
    D3D12DescriptorTableBindings bindings;
    if (!runs.complete()) return bindings;
    if (runs.viewCount() > 0) {
        // Entries are packed from 0, so a set with samplers alone has its sampler table in
        // tables[0].
        bindings.tables[bindings.count++] = {viewTableIndex, D3D12DescriptorRun::VIEW, runs.viewOffset()};
    }
    if (runs.samplerCount() > 0) {
        bindings.tables[bindings.count++] = {samplerTableIndex, D3D12DescriptorRun::SAMPLER,
                                             runs.samplerOffset()};
    }
    return bindings;
}

} // namespace ferrin
