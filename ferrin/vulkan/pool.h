// The Vulkan memory pool: an allocator pool on the memory type that its heap type asks for.
#pragma once

#include "ferrin/render_pool.h"
#include "ferrin/vulkan/memory_allocator.h"

namespace ferrin {

class VulkanDevice;

class VulkanPool final : public RenderPool {
public:
    VulkanPool(VulkanDevice& device, const RenderPoolDesc& desc);
    ~VulkanPool() override;

    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;

    bool isValid() const { return pool_ != nullptr; }
    // Null when creation failed.
    MemoryPool* allocatorPool() const { return pool_; }

private:
    MemoryPool* pool_ = nullptr;
    VulkanDevice& device_;
};

// The allocation wishes of a heap type: UPLOAD host access with sequential writes, READBACK host
// access with random reads, DEFAULT device-local preferred, GPU_UPLOAD device-local and host-visible
// memory written sequentially; nothing for any other value.
AllocationCreateInfo allocationForHeap(RenderHeapType heapType);

} // namespace ferrin
