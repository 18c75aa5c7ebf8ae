// A memory pool as the platform's allocator takes it: its algorithm, the heap its blocks come from,
// and the heap flags.
#pragma once

#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/render_descriptions.h"

#include <cstdint>

namespace ferrin {

struct D3D12PoolDescription {
    bool linearAlgorithm = false;
    // GPU-upload memory on a unified-memory device comes from the upload heap's custom properties
    // (which the device asks the platform for); every other pool uses heapType as it is.
    bool customUploadHeap = false;
    D3D12HeapType heapType = D3D12HeapType::DEFAULT;
    std::uint32_t heapFlags = D3D12HeapFlag::NONE; // D3D12HeapFlag set
    std::uint32_t minBlockCount = 0;
    std::uint32_t maxBlockCount = 0;
};

D3D12PoolDescription poolDescription(const RenderPoolDesc& desc, bool unifiedMemory);

} // namespace ferrin
