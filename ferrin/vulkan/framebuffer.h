// The Vulkan framebuffer: its attachments, a render pass made for them and the VkFramebuffer that
// command lists begin that render pass on.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/render_framebuffer.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ferrin {

class VulkanDevice;
class VulkanTexture;
class VulkanTextureView;

class VulkanFramebuffer final : public RenderFramebuffer {
public:
    VulkanFramebuffer(VulkanDevice& device, const RenderFramebufferDesc& desc);
    ~VulkanFramebuffer() override;

    std::uint32_t getWidth() const override { return width_; }
    std::uint32_t getHeight() const override { return height_; }

    bool isValid() const { return framebuffer_ != VK_NULL_HANDLE; }
    VkFramebuffer vk() const { return framebuffer_; }
    VkRenderPass renderPass() const { return renderPass_; }
    // The textures behind the attachments (a view's texture for a view), in attachment order.
    const std::vector<const VulkanTexture*>& colorAttachments() const { return colorAttachments_; }
    const VulkanTexture* depthAttachment() const { return depthAttachment_; }
    bool depthAttachmentReadOnly() const { return depthAttachmentReadOnly_; }
    // The view made for a D32_FLOAT_S8_UINT depth attachment; null for every other one.
    const VulkanTextureView* ownedDepthView() const { return ownedDepthView_.get(); }

private:
    VulkanDevice& device_;
    VkFramebuffer framebuffer_ = VK_NULL_HANDLE;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    std::vector<const VulkanTexture*> colorAttachments_;
    const VulkanTexture* depthAttachment_ = nullptr;
    std::unique_ptr<VulkanTextureView> ownedDepthView_;
    bool depthAttachmentReadOnly_ = false;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

} // namespace ferrin
