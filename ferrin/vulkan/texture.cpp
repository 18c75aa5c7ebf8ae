/*
 * Makes Vulkan images with their memory, or wraps images owned elsewhere, and gives either kind a
 * default view of the whole image. Both constructors first run recordDescription, whose format and
 * range createDefaultView then uses. Failures are reported and leave null handles, so a texture
 * can exist without an image, or with an image but no view.
 */
#include "ferrin/vulkan/texture.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/pool.h"
#include "ferrin/vulkan/texture_view.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <bit>

namespace ferrin {

namespace {

// What Vulkan cannot take at all: a value outside a table, an empty extent, or a sample count that
// is not one of its bits.
bool imageInfoAcceptable(const VkImageCreateInfo& info) {
    // Unsigned because std::has_single_bit takes no other type. Counts such as 4 pass, 0 and 3
    // fail the single-bit test, and 128 fails the upper limit.
    const auto samples = static_cast<std::uint32_t>(info.samples);
    return info.imageType != VK_IMAGE_TYPE_MAX_ENUM && info.format != VK_FORMAT_UNDEFINED &&
           info.tiling != VK_IMAGE_TILING_MAX_ENUM && std::has_single_bit(samples) &&
           samples <= VK_SAMPLE_COUNT_64_BIT && info.extent.width != 0 && info.extent.height != 0 &&
           info.extent.depth != 0 && info.mipLevels != 0 && info.arrayLayers != 0;
}

} // namespace

// Copying and sampling are allowed on whatever texture is made here; the flags add to that, so a
// render target with storage gains the colour-attachment and storage bits.
VkImageUsageFlags textureUsage(std::uint32_t textureFlags) {
    VkImageUsageFlags usage =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (textureFlags & RenderTextureFlag::RENDER_TARGET) usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (textureFlags & RenderTextureFlag::DEPTH_TARGET) usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (textureFlags & RenderTextureFlag::STORAGE) usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    return usage;
}

VkImageCreateFlags textureCreateFlags(const RenderTextureDesc& desc, bool sampleLocations) {
    VkImageCreateFlags flags = 0;
    if (desc.flags & RenderTextureFlag::CUBE) flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    // The sample-locations bit comes from an extension, so it needs the device's support as well
    // as a depth target that asks for it.
    if ((desc.flags & RenderTextureFlag::DEPTH_TARGET) && desc.multisampling.sampleLocationsEnabled &&
        sampleLocations) {
        flags |= VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT;
    }
    // A typeless texture is read through views of a concrete format, which Vulkan allows to differ
    // from the image's format only with this bit.
    if (isTypelessFormat(desc.format)) flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    return flags;
}

VulkanTexture::VulkanTexture(VulkanDevice& device, VulkanPool* pool, const RenderTextureDesc& desc)
    : device_(device), pool_(pool), ownsImage_(true) {
    // Must come first: the create info below is filled from desc_ and format_, which this sets.
    recordDescription(desc);
    createFlags_ = textureCreateFlags(desc_, device_.getCapabilities().sampleLocations);
    VkImageCreateInfo imageInfo{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    imageInfo.flags = createFlags_;
    imageInfo.imageType = toVkImageType(desc_.dimension);
    imageInfo.format = format_;
    imageInfo.extent = {desc_.width, desc_.height, desc_.depth};
    imageInfo.mipLevels = desc_.mipLevels;
    imageInfo.arrayLayers = desc_.arraySize;
    // The cast works because Vulkan's sample bits equal the counts they stand for: 4 samples is
    // the bit of value 4. Other numbers are caught by the check below.
    imageInfo.samples = static_cast<VkSampleCountFlagBits>(desc_.multisampling.sampleCount);
    imageInfo.tiling = toVkImageTiling(desc_.textureArrangement);
    imageInfo.usage = textureUsage(desc_.flags);
    imageInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // A pool that failed has no memory to give.
    if (!imageInfoAcceptable(imageInfo) || (pool_ && !pool_->allocatorPool())) {
        reportVulkanFailure("vmaCreateImage", refusedValueResult);
        return;
    }
    AllocationCreateInfo request;
    // Device-local memory is a preference and not a demand, so the allocator may fall back to
    // other memory.
    request.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    if (desc_.committed) request.flags |= AllocationFlag::DEDICATED;
    request.pool = pool_ ? pool_->allocatorPool() : nullptr;
    const VkResult result =
        device_.allocator().createImage(imageInfo, request, image_, allocation_, &allocationInfo_);
    if (result != VK_SUCCESS) {
        // A null image keeps the destructor from freeing an allocation that was not made;
        // returning here also skips the view.
        image_ = VK_NULL_HANDLE;
        reportVulkanFailure("vmaCreateImage", result);
        return;
    }
    createDefaultView();
}

// Wraps an image whose owner destroys it, as the swap chain does with its own. That owner must
// keep the image until this texture, and with it the view, is gone.
VulkanTexture::VulkanTexture(VulkanDevice& device, const RenderTextureDesc& desc, VkImage borrowedImage)
    : image_(borrowedImage), device_(device) {
    recordDescription(desc);
    if (image_ != VK_NULL_HANDLE) createDefaultView();
}

VulkanTexture::~VulkanTexture() {
    // The view refers to the image, so it goes first. It is destroyed for borrowed images too,
    // since it was made here.
    if (defaultView_ != VK_NULL_HANDLE) vkDestroyImageView(device_.vk(), defaultView_, nullptr);
    if (ownsImage_ && image_ != VK_NULL_HANDLE) device_.allocator().destroyImage(image_, allocation_);
}

void VulkanTexture::recordDescription(const RenderTextureDesc& desc) {
    desc_ = desc;
    // The caller's clear value lives only for the call.
    desc_.optimizedClearValue = nullptr;
    format_ = toVkFormat(desc_.format);
    // The range covers the whole texture, from the first mip level and layer to the last, with the
    // aspect taken from the texture's flags.
    range_.aspectMask = toVkImageAspect(desc_.flags);
    range_.baseMipLevel = 0;
    range_.levelCount = desc_.mipLevels;
    range_.baseArrayLayer = 0;
    range_.layerCount = desc_.arraySize;
}

void VulkanTexture::createDefaultView() {
    // The default view is never a cube view; a dimension outside 1D to 3D has no view type.
    const auto dimension = static_cast<std::uint32_t>(desc_.dimension);
    // The cast relies on the two enums giving 1D, 2D and 3D the same numbers.
    const auto viewDimension = dimension >= 1 && dimension <= 3
                                   ? static_cast<RenderTextureViewDimension>(dimension)
                                   : RenderTextureViewDimension::UNKNOWN;
    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = image_;
    viewInfo.viewType = toVkImageViewType(viewDimension, desc_.arraySize);
    viewInfo.format = format_;
    viewInfo.subresourceRange = range_;
    // Borrowed images reach this point without passing imageInfoAcceptable, so the format is
    // tested here as well.
    if (viewInfo.viewType == VK_IMAGE_VIEW_TYPE_MAX_ENUM || format_ == VK_FORMAT_UNDEFINED) {
        reportVulkanFailure("vkCreateImageView", refusedValueResult);
        return;
    }
    const VkResult result = vkCreateImageView(device_.vk(), &viewInfo, nullptr, &defaultView_);
    if (result != VK_SUCCESS) {
        // The image is kept when its view fails, so a valid image does not imply a default view.
        defaultView_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateImageView", result);
    }
}

std::unique_ptr<RenderTextureView> VulkanTexture::createTextureView(const RenderTextureViewDesc& desc) {
    return std::make_unique<VulkanTextureView>(*this, desc);
}

// Names the image but not its default view. Vulkan's object naming takes handles of different
// types as 64-bit integers, hence the cast.
void VulkanTexture::setName(const std::string& name) {
    device_.setObjectName(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(image_), name);
}

} // namespace ferrin
