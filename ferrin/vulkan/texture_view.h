// The Vulkan texture view: some of a texture's levels and layers, in a format and with a swizzle of
// its own.
#pragma once

#include "ferrin/render_texture.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>

namespace ferrin {

class VulkanTexture;

class VulkanTextureView final : public RenderTextureView {
public:
    VulkanTextureView(const VulkanTexture& texture, const RenderTextureViewDesc& desc);
    ~VulkanTextureView() override;

    bool isValid() const { return view_ != VK_NULL_HANDLE; }
    VkImageView vk() const { return view_; }
    const VulkanTexture& texture() const { return texture_; }
    const RenderTextureViewDesc& desc() const { return desc_; }

private:
    VkImageView view_ = VK_NULL_HANDLE;
    const VulkanTexture& texture_;
    RenderTextureViewDesc desc_;
};

// The levels and layers a view covers.
struct TextureViewExtent {
    std::uint32_t levelCount = 0;
    std::uint32_t layerCount = 0;
};

// The view's counts clamped to what the texture has from its first level and layer on, so the
// all-ones defaults reach the last ones; 0 when the first level or layer lies beyond the texture.
TextureViewExtent clampViewExtent(const RenderTextureDesc& texture, const RenderTextureViewDesc& view);

// A view may take the image's own Vulkan format; on a mutable-format image also another colour
// format of its compatibility class: the same texel size, and for block-compressed formats the same
// BC family.
bool viewFormatAllowed(RenderFormat textureFormat, RenderFormat viewFormat, bool mutableFormat);

} // namespace ferrin
