/*
 * Copies a pool description field by field into the allocator's form, deriving only the heap
 * choice and the heap flags.
 */
#include "ferrin/d3d12/pool_description.h"

#include "ferrin/d3d12/resource_description.h"

namespace ferrin {

D3D12PoolDescription poolDescription(const RenderPoolDesc& desc, bool unifiedMemory) {
    D3D12PoolDescription pool;
    pool.linearAlgorithm = desc.useLinearAlgorithm;
    // heapType still becomes GPU_UPLOAD below, so this flag alone tells a unified-memory pool
    // apart.
    pool.customUploadHeap = unifiedMemory && desc.heapType == RenderHeapType::GPU_UPLOAD;
    pool.heapType = toD3D12HeapType(desc.heapType);
    pool.heapFlags = desc.allowOnlyBuffers ? D3D12HeapFlag::ALLOW_ONLY_BUFFERS : D3D12HeapFlag::NONE;
    pool.minBlockCount = desc.minBlockCount;
    pool.maxBlockCount = desc.maxBlockCount;
    return pool;
}

} // namespace ferrin
