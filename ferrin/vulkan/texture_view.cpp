/*
 * Turns a description of part of a texture into a Vulkan image view that the object owns. The
 * constructor clamps the requested levels and layers, translates the description into a create
 * record, and then tests the whole record before the driver sees it. A refusal or a driver error
 * is reported and leaves the handle null, so callers learn of it through isValid() rather than an
 * exception. The texture is held by reference and supplies the device again on destruction, so it
 * must outlive the view.
 */
#include "ferrin/vulkan/texture_view.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/texture.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <algorithm>

namespace ferrin {

namespace {

// The comparison comes first because the subtraction is unsigned: total 4 and first 5 would wrap
// to a huge count instead of giving 0.
std::uint32_t remaining(std::uint32_t total, std::uint32_t first) {
    return first < total ? total - first : 0;
}

// BC1 to BC7 come in threes (typeless, then two typed forms); each three is one class.
std::uint32_t blockFamily(RenderFormat format) {
    // BC1's three formats have offsets 0 to 2 and give 0, BC3's have 6 to 8 and give 2. Meaningful
    // only for block-compressed formats, which the caller checks first.
    return (static_cast<std::uint32_t>(format) - static_cast<std::uint32_t>(RenderFormat::BC1_TYPELESS)) / 3;
}

} // namespace

TextureViewExtent clampViewExtent(const RenderTextureDesc& texture, const RenderTextureViewDesc& view) {
    // With 10 levels, mipSlice 3 and an all-ones mipLevels, this is min(7, 4294967295) = 7.
    return {std::min(remaining(texture.mipLevels, view.mipSlice), view.mipLevels),
            std::min(remaining(texture.arraySize, view.arrayIndex), view.arraySize)};
}

bool viewFormatAllowed(RenderFormat textureFormat, RenderFormat viewFormat, bool mutableFormat) {
    const VkFormat image = toVkFormat(textureFormat);
    const VkFormat view = toVkFormat(viewFormat);
    if (image == VK_FORMAT_UNDEFINED || view == VK_FORMAT_UNDEFINED) return false;
    // Compares the translated formats, so a typeless texture and the typed sibling it shares a
    // table entry with match here even without a mutable format.
    if (image == view) return true;
    // Depth formats are compatible only with themselves in Vulkan, so an equal texel size, as with
    // D32 and R32, must not let them through.
    if (!mutableFormat || isDepthFormat(textureFormat) || isDepthFormat(viewFormat)) return false;
    const bool imageBlocks = isBlockCompressedFormat(textureFormat);
    if (imageBlocks != isBlockCompressedFormat(viewFormat)) return false;
    if (imageBlocks) return blockFamily(textureFormat) == blockFamily(viewFormat);
    return renderFormatSize(textureFormat) == renderFormatSize(viewFormat);
}

VulkanTextureView::VulkanTextureView(const VulkanTexture& texture, const RenderTextureViewDesc& desc)
    : texture_(texture), desc_(desc) {
    const TextureViewExtent extent = clampViewExtent(texture_.desc(), desc_);
    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = texture_.vk();
    // Uses the clamped count: an all-layers 2D view of a one-layer texture becomes a plain 2D
    // view, not an array.
    viewInfo.viewType = toVkImageViewType(desc_.dimension, extent.layerCount);
    viewInfo.format = toVkFormat(desc_.format);
    viewInfo.components = {
        toVkComponentSwizzle(desc_.componentMapping.r), toVkComponentSwizzle(desc_.componentMapping.g),
        toVkComponentSwizzle(desc_.componentMapping.b), toVkComponentSwizzle(desc_.componentMapping.a)};
    viewInfo.subresourceRange.aspectMask = toVkImageAspect(texture_.desc().flags);
    viewInfo.subresourceRange.baseMipLevel = desc_.mipSlice;
    viewInfo.subresourceRange.levelCount = extent.levelCount;
    viewInfo.subresourceRange.baseArrayLayer = desc_.arrayIndex;
    viewInfo.subresourceRange.layerCount = extent.layerCount;
    // A texture that failed, a value outside a table, an empty range or a format the image cannot be
    // viewed in never reach the driver.
    if (texture_.vk() == VK_NULL_HANDLE || viewInfo.viewType == VK_IMAGE_VIEW_TYPE_MAX_ENUM ||
        extent.levelCount == 0 || extent.layerCount == 0 ||
        !viewFormatAllowed(texture_.desc().format, desc_.format, texture_.mutableFormat())) {
        reportVulkanFailure("vkCreateImageView", refusedValueResult);
        return;
    }
    const VkResult result = vkCreateImageView(texture_.device().vk(), &viewInfo, nullptr, &view_);
    if (result != VK_SUCCESS) {
        // Keeps a failed view null, which isValid() and the destructor both rely on.
        view_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateImageView", result);
    }
}

VulkanTextureView::~VulkanTextureView() {
    if (view_ != VK_NULL_HANDLE) vkDestroyImageView(texture_.device().vk(), view_, nullptr);
}

} // namespace ferrin
