// The Vulkan texture: an image with its memory and a default view over all its levels and layers,
// or a view over an image that it only borrows (a swap chain's).
#pragma once

#include "ferrin/render_texture.h"
#include "ferrin/vulkan/memory_allocator.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>

namespace ferrin {

class VulkanDevice;
class VulkanPool;

class VulkanTexture final : public RenderTexture {
public:
    // pool may be null: the device's own memory.
    VulkanTexture(VulkanDevice& device, VulkanPool* pool, const RenderTextureDesc& desc);
    // Borrows an image that belongs to someone else, who also destroys it: makes only the default
    // view, from the description of what the image is.
    VulkanTexture(VulkanDevice& device, const RenderTextureDesc& desc, VkImage borrowedImage);
    ~VulkanTexture() override;

    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) override;
    void setName(const std::string& name) override;

    // The image and its default view exist.
    bool isValid() const { return image_ != VK_NULL_HANDLE && defaultView_ != VK_NULL_HANDLE; }
    VkImage vk() const { return image_; }
    VkImageView defaultView() const { return defaultView_; }
    VkFormat format() const { return format_; }
    // Every level and layer, with the texture's aspect.
    const VkImageSubresourceRange& subresourceRange() const { return range_; }
    VulkanDevice& device() const { return device_; }
    VulkanPool* pool() const { return pool_; }
    const AllocationInfo& allocationInfo() const { return allocationInfo_; }
    const RenderTextureDesc& desc() const { return desc_; }
    bool ownsImage() const { return ownsImage_; }
    // Views may take another format of the image's compatibility class.
    bool mutableFormat() const { return (createFlags_ & VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT) != 0; }

    // The image's layout and the RenderBarrierStage set of its last barrier; read and written only by
    // command lists.
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    std::uint32_t barrierStages = 0;

private:
    void recordDescription(const RenderTextureDesc& desc);
    void createDefaultView();

    VkImage image_ = VK_NULL_HANDLE;
    VkImageView defaultView_ = VK_NULL_HANDLE;
    VkFormat format_ = VK_FORMAT_UNDEFINED;
    VkImageSubresourceRange range_{};
    VulkanDevice& device_;
    VulkanPool* pool_ = nullptr;
    MemoryAllocation* allocation_ = nullptr;
    AllocationInfo allocationInfo_;
    bool ownsImage_ = false;
    VkImageCreateFlags createFlags_ = 0;
    RenderTextureDesc desc_;
};

// The usage of a texture's image: always a transfer source and destination and sampled, plus what
// its RenderTextureFlag set asks for.
VkImageUsageFlags textureUsage(std::uint32_t textureFlags);

// The create flags of a texture's image: cube compatibility, sample-location compatibility of depth
// targets (where the device has sample locations), and a mutable format for typeless textures,
// which are made to be viewed in their typed siblings.
VkImageCreateFlags textureCreateFlags(const RenderTextureDesc& desc, bool sampleLocations);

} // namespace ferrin
