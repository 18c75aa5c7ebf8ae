// The Vulkan buffer and its formatted (texel) view.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_descriptions.h"
#include "ferrin/render_records.h"
#include "ferrin/vulkan/memory_allocator.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>

namespace ferrin {

class VulkanDevice;
class VulkanPool;

class VulkanBuffer final : public RenderBuffer {
public:
    // pool may be null: the device's own memory.
    VulkanBuffer(VulkanDevice& device, VulkanPool* pool, const RenderBufferDesc& desc);
    ~VulkanBuffer() override;

    // The whole allocation; the subresource and ranges are not used.
    void* map(std::uint32_t subresource, const RenderRange* readRange) override;
    void unmap(std::uint32_t subresource, const RenderRange* writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) override;
    void setName(const std::string& name) override;
    // 0 (after a failure line) for a buffer made without the device-address usage.
    std::uint64_t getDeviceAddress() const override;

    bool isValid() const { return buffer_ != VK_NULL_HANDLE; }
    VkBuffer vk() const { return buffer_; }
    VulkanDevice& device() const { return device_; }
    VulkanPool* pool() const { return pool_; }
    const AllocationInfo& allocationInfo() const { return allocationInfo_; }
    const RenderBufferDesc& desc() const { return desc_; }
    VkBufferUsageFlags usage() const { return usage_; }
    // The RenderBarrierStage set of the last barrier; read and written only by command lists.
    std::uint32_t barrierStages = 0;

private:
    VkBuffer buffer_ = VK_NULL_HANDLE;
    VulkanDevice& device_;
    VulkanPool* pool_;
    MemoryAllocation* allocation_ = nullptr;
    AllocationInfo allocationInfo_;
    RenderBufferDesc desc_;
    VkBufferUsageFlags usage_ = 0;
};

class VulkanBufferFormattedView final : public RenderBufferFormattedView {
public:
    VulkanBufferFormattedView(VulkanBuffer& buffer, RenderFormat format);
    ~VulkanBufferFormattedView() override;

    bool isValid() const { return view_ != VK_NULL_HANDLE; }
    VkBufferView vk() const { return view_; }
    VulkanBuffer& buffer() const { return buffer_; }

private:
    VkBufferView view_ = VK_NULL_HANDLE;
    VulkanBuffer& buffer_;
};

// The device address of a place in a buffer; 0 for a null buffer.
std::uint64_t deviceAddress(const RenderBufferReference& reference);

// The usage bits of a buffer: from its flags (device addresses where the device has them) and from
// its heap type (transfer directions).
VkBufferUsageFlags bufferUsage(const RenderBufferDesc& desc, bool bufferDeviceAddress);

} // namespace ferrin
