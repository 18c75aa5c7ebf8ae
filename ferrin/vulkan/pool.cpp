/*
 * Makes an allocator pool in two steps: the heap type becomes allocation wishes, which select one
 * memory type, and the pool is then created on that type. A failure at either step is reported and
 * leaves pool_ null, which isValid shows and the destructor checks. Buffers and textures made here
 * receive the pool itself as their source of memory.
 */
#include "ferrin/vulkan/pool.h"

#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/texture.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

AllocationCreateInfo allocationForHeap(RenderHeapType heapType) {
    AllocationCreateInfo info;
    switch (heapType) {
    case RenderHeapType::DEFAULT:
        // Only a preference, unlike the flags of GPU_UPLOAD below.
        info.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        break;
    case RenderHeapType::UPLOAD:
        info.flags = AllocationFlag::HOST_SEQUENTIAL_WRITE;
        break;
    case RenderHeapType::READBACK:
        info.flags = AllocationFlag::HOST_RANDOM_ACCESS;
        break;
    case RenderHeapType::GPU_UPLOAD:
        info.flags = AllocationFlag::HOST_SEQUENTIAL_WRITE;
        // Both properties are required, so the memory type must offer them together; if the search
        // finds none, the pool's constructor stops with pool_ null.
        info.requiredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        break;
    default:
        break;
    }
    return info;
}

VulkanPool::VulkanPool(VulkanDevice& device, const RenderPoolDesc& desc) : device_(device) {
    MemoryPoolCreateInfo poolInfo;
    // UINT32_MAX admits every memory type, since no resource exists yet whose own type bits could
    // narrow the choice.
    VkResult result = device_.allocator().findMemoryTypeIndex(UINT32_MAX, allocationForHeap(desc.heapType),
                                                              poolInfo.memoryTypeIndex);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vmaFindMemoryTypeIndex", result);
        return;
    }
    poolInfo.minBlockCount = desc.minBlockCount;
    poolInfo.maxBlockCount = desc.maxBlockCount;
    poolInfo.linear = desc.useLinearAlgorithm;
    result = device_.allocator().createPool(poolInfo, pool_);
    if (result != VK_SUCCESS) {
        pool_ = nullptr;
        reportVulkanFailure("vmaCreatePool", result);
    }
}

VulkanPool::~VulkanPool() {
    if (pool_) device_.allocator().destroyPool(pool_);
}

std::unique_ptr<RenderBuffer> VulkanPool::createBuffer(const RenderBufferDesc& desc) {
    return std::make_unique<VulkanBuffer>(device_, this, desc);
}

std::unique_ptr<RenderTexture> VulkanPool::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<VulkanTexture>(device_, this, desc);
}

} // namespace ferrin
