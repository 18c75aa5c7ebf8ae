/*
 * Creates buffers and texel views from the interface's descriptions and turns buffer references
 * into device addresses. The usage bits are worked out first and kept, because later requests
 * depend on them: an address needs the device-address bit and a formatted view needs a texel bit.
 * Memory comes from the device's allocator, out of a pool when one is given, and is released
 * together with the buffer. A refused description is reported and leaves a null handle. A view
 * refers to its buffer even while being destroyed, so the buffer must outlive it.
 */
#include "ferrin/vulkan/buffer.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/pool.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

VkBufferUsageFlags bufferUsage(const RenderBufferDesc& desc, bool bufferDeviceAddress) {
    VkBufferUsageFlags usage = 0;
    const std::uint32_t flags = desc.flags;
    if (flags & RenderBufferFlag::VERTEX) usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (flags & RenderBufferFlag::INDEX) usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (flags & RenderBufferFlag::STORAGE) usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (flags & RenderBufferFlag::CONSTANT) usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    // These texel bits are what a formatted view later insists on. Shaders can read such a buffer
    // as texels, and write it as texels only when STORAGE is set too.
    if (flags & RenderBufferFlag::FORMATTED) {
        usage |= VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT;
        if (flags & RenderBufferFlag::STORAGE) usage |= VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
    }
    if (flags & RenderBufferFlag::ACCELERATION_STRUCTURE) {
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR;
    }
    if (flags & RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT) {
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR;
    }
    // Vulkan has no usage bit of its own for build scratch memory; it is a storage buffer reached
    // by its device address.
    if (flags & RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH) usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (flags & RenderBufferFlag::SHADER_BINDING_TABLE) usage |= VK_BUFFER_USAGE_SHADER_BINDING_TABLE_BIT_KHR;
    constexpr std::uint32_t addressed =
        RenderBufferFlag::CONSTANT | RenderBufferFlag::ACCELERATION_STRUCTURE |
        RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT | RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH |
        RenderBufferFlag::SHADER_BINDING_TABLE;
    // The bit may be requested only where the device has the feature. Without it the buffer is
    // still made, and getDeviceAddress refuses later.
    if ((flags & addressed) && bufferDeviceAddress) usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    // The heap decides the copy direction: UPLOAD is only a source, READBACK only a destination,
    // DEFAULT and GPU_UPLOAD are both. A buffer without flags therefore still has a use on these
    // heaps.
    switch (desc.heapType) {
    case RenderHeapType::DEFAULT:
    case RenderHeapType::GPU_UPLOAD:
        usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        break;
    case RenderHeapType::UPLOAD:
        usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
        break;
    case RenderHeapType::READBACK:
        usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        break;
    default:
        break;
    }
    return usage;
}

VulkanBuffer::VulkanBuffer(VulkanDevice& device, VulkanPool* pool, const RenderBufferDesc& desc)
    : device_(device), pool_(pool), desc_(desc) {
    usage_ = bufferUsage(desc_, device_.getCapabilities().bufferDeviceAddress);
    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = desc_.size;
    bufferInfo.usage = usage_;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Vulkan has no empty buffers and no buffers without a use; and a pool that failed has no memory
    // to give.
    if (desc_.size == 0 || usage_ == 0 || (pool_ && !pool_->allocatorPool())) {
        reportVulkanFailure("vmaCreateBuffer", refusedValueResult);
        return;
    }
    AllocationCreateInfo request = allocationForHeap(desc_.heapType);
    if (desc_.committed) request.flags |= AllocationFlag::DEDICATED;
    request.pool = pool_ ? pool_->allocatorPool() : nullptr;
    VkDeviceSize alignment = 0;
    // Vulkan wants the addresses of shader binding regions to be multiples of the group base
    // alignment, so the buffer holding the table is itself placed on one.
    if (desc_.flags & RenderBufferFlag::SHADER_BINDING_TABLE) {
        alignment = device_.rayTracingPipelineProperties().shaderGroupBaseAlignment;
    }
    const VkResult result = device_.allocator().createBuffer(bufferInfo, request, alignment, buffer_,
                                                             allocation_, &allocationInfo_);
    if (result != VK_SUCCESS) reportVulkanFailure("vmaCreateBuffer", result);
}

VulkanBuffer::~VulkanBuffer() {
    if (buffer_ != VK_NULL_HANDLE) device_.allocator().destroyBuffer(buffer_, allocation_);
}

void* VulkanBuffer::map(std::uint32_t, const RenderRange*) {
    void* data = nullptr;
    const VkResult result = device_.allocator().mapMemory(allocation_, &data);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vmaMapMemory", result);
        return nullptr;
    }
    return data;
}

void VulkanBuffer::unmap(std::uint32_t, const RenderRange*) {
    device_.allocator().unmapMemory(allocation_);
}

std::unique_ptr<RenderBufferFormattedView> VulkanBuffer::createBufferFormattedView(RenderFormat format) {
    return std::make_unique<VulkanBufferFormattedView>(*this, format);
}

void VulkanBuffer::setName(const std::string& name) {
    device_.setObjectName(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(buffer_), name);
}

std::uint64_t VulkanBuffer::getDeviceAddress() const {
    // Vulkan does not allow asking for the address of a buffer made without this usage, so the
    // driver is not called.
    if (buffer_ == VK_NULL_HANDLE || (usage_ & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT) == 0) {
        reportVulkanFailure("vkGetBufferDeviceAddress", refusedValueResult);
        return 0;
    }
    VkBufferDeviceAddressInfo addressInfo{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
    addressInfo.buffer = buffer_;
    return vkGetBufferDeviceAddress(device_.vk(), &addressInfo);
}

std::uint64_t deviceAddress(const RenderBufferReference& reference) {
    if (!reference.buffer) return 0;
    // The cast relies on the reference naming a buffer of this back end. A buffer at address 4096
    // with offset 256 gives 4352.
    return static_cast<const VulkanBuffer*>(reference.buffer)->getDeviceAddress() + reference.offset;
}

VulkanBufferFormattedView::VulkanBufferFormattedView(VulkanBuffer& buffer, RenderFormat format)
    : buffer_(buffer) {
    const VkFormat vkFormat = toVkFormat(format);
    constexpr VkBufferUsageFlags texelUsage =
        VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
    // An unknown format, a failed buffer or one made without the FORMATTED flag would each make
    // the driver call invalid.
    if (vkFormat == VK_FORMAT_UNDEFINED || buffer_.vk() == VK_NULL_HANDLE ||
        (buffer_.usage() & texelUsage) == 0) {
        reportVulkanFailure("vkCreateBufferView", refusedValueResult);
        return;
    }
    VkBufferViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO};
    viewInfo.buffer = buffer_.vk();
    viewInfo.format = vkFormat;
    viewInfo.offset = 0;
    // The view spans the whole buffer, so its size should be a whole number of texels of the
    // format.
    viewInfo.range = buffer_.desc().size;
    const VkResult result = vkCreateBufferView(buffer_.device().vk(), &viewInfo, nullptr, &view_);
    if (result != VK_SUCCESS) {
        view_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateBufferView", result);
    }
}

VulkanBufferFormattedView::~VulkanBufferFormattedView() {
    if (view_ != VK_NULL_HANDLE) vkDestroyBufferView(buffer_.device().vk(), view_, nullptr);
}

} // namespace ferrin
