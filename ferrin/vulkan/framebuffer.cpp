/*
 * Builds a VkFramebuffer and a render pass of its own from the attachments in a description. The
 * constructor gathers colour attachments and then depth into two parallel per-thread lists, makes
 * the render pass from the first and the framebuffer from the second. A failure is not thrown:
 * construction stops early, the framebuffer handle stays null and isValid answers false. The
 * destructor copes with an object that got only part of the way.
 */
#include "ferrin/vulkan/framebuffer.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/render_pass.h"
#include "ferrin/vulkan/texture.h"
#include "ferrin/vulkan/texture_view.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <algorithm>

namespace ferrin {

namespace {

// Per-thread lists for building a framebuffer, cleared and refilled on every call.
struct FramebufferScratch {
    // Entry i here describes the image view at entry i of imageViews, so both lists must grow
    // together.
    std::vector<VkAttachmentDescription> attachments;
    std::vector<VkImageView> imageViews;
};

// One instance for each thread lets framebuffers be built in parallel without a lock. The contents
// matter only during one constructor call.
thread_local FramebufferScratch framebufferScratch;

VkSampleCountFlagBits samplesOf(const VulkanTexture& texture) {
    // Vulkan's sample-count bits have the value of the count itself, so 4 samples becomes
    // VK_SAMPLE_COUNT_4_BIT without a table.
    return static_cast<VkSampleCountFlagBits>(texture.desc().multisampling.sampleCount);
}

// A view over every level and layer of the texture, in its own format.
RenderTextureViewDesc wholeTextureView(const VulkanTexture& texture) {
    const RenderTextureDesc& desc = texture.desc();
    const auto dimension = static_cast<std::uint32_t>(desc.dimension);
    RenderTextureViewDesc view;
    view.format = desc.format;
    // Numbers 1 to 3 are carried over to the view's enumeration unchanged; anything else becomes
    // UNKNOWN.
    view.dimension = dimension >= 1 && dimension <= 3 ? static_cast<RenderTextureViewDimension>(dimension)
                                                      : RenderTextureViewDimension::UNKNOWN;
    view.mipLevels = desc.mipLevels;
    view.arraySize = desc.arraySize;
    return view;
}

} // namespace

VulkanFramebuffer::VulkanFramebuffer(VulkanDevice& device, const RenderFramebufferDesc& desc)
    : device_(device), depthAttachmentReadOnly_(desc.depthAttachmentReadOnly) {
    FramebufferScratch& scratch = framebufferScratch;
    scratch.attachments.clear();
    scratch.imageViews.clear();
    // A missing attachment has no format to make the render pass with.
    bool complete = true;

    for (std::uint32_t i = 0; i < desc.colorAttachmentsCount; ++i) {
        // A view takes precedence over a texture at the same index. Either array may be null, in
        // which case its entries count as absent.
        const auto* view = static_cast<const VulkanTextureView*>(
            desc.colorAttachmentViews ? desc.colorAttachmentViews[i] : nullptr);
        const auto* texture = view ? &view->texture()
                                   : static_cast<const VulkanTexture*>(
                                         desc.colorAttachments ? desc.colorAttachments[i] : nullptr);
        if (!texture) {
            complete = false;
            continue;
        }
        // The view's format wins because the render pass must describe the image as the view
        // presents it, which can differ from the texture's own format.
        const RenderFormat format = view ? view->desc().format : texture->desc().format;
        colorAttachments_.push_back(texture);
        scratch.imageViews.push_back(view ? view->vk() : texture->defaultView());
        scratch.attachments.push_back(colorAttachmentDescription(toVkFormat(format), samplesOf(*texture)));
        complete = complete && scratch.attachments.back().format != VK_FORMAT_UNDEFINED;
        // The first colour texture sets the size; depth supplies it only when there is no colour
        // attachment.
        if (colorAttachments_.size() == 1) {
            width_ = texture->desc().width;
            height_ = texture->desc().height;
        }
    }

    const auto* depthView = static_cast<const VulkanTextureView*>(desc.depthAttachmentView);
    depthAttachment_ =
        depthView ? &depthView->texture() : static_cast<const VulkanTexture*>(desc.depthAttachment);
    if (depthAttachment_) {
        const RenderTextureViewDesc viewDesc =
            depthView ? depthView->desc() : wholeTextureView(*depthAttachment_);
        VkImageView imageView = depthView ? depthView->vk() : depthAttachment_->defaultView();
        if (viewDesc.format == RenderFormat::D32_FLOAT_S8_UINT) {
            // The new view replaces the one chosen above. The member keeps it alive because the
            // framebuffer goes on referring to its image view.
            ownedDepthView_ = std::make_unique<VulkanTextureView>(*depthAttachment_, viewDesc);
            imageView = ownedDepthView_->vk();
        }
        // Depth goes in after the colours, in both lists, which keeps the indices matched.
        scratch.imageViews.push_back(imageView);
        scratch.attachments.push_back(
            depthAttachmentDescription(toVkFormat(viewDesc.format), samplesOf(*depthAttachment_),
                                       depthAttachmentReadOnly_, device_.loadStoreOpNone()));
        complete = complete && scratch.attachments.back().format != VK_FORMAT_UNDEFINED;
        if (colorAttachments_.empty()) {
            width_ = depthAttachment_->desc().width;
            height_ = depthAttachment_->desc().height;
        }
    }

    if (!complete) {
        reportVulkanFailure("vkCreateRenderPass", refusedValueResult);
        return;
    }
    // From here on the object owns a render pass, even if a later step fails; the destructor then
    // releases it.
    renderPass_ = createSubpassRenderPass(device_, scratch.attachments, depthAttachment_ != nullptr);
    if (renderPass_ == VK_NULL_HANDLE) return;

    // An attachment that failed has no view to give, and a framebuffer without attachments no size.
    const bool hasViews = std::find(scratch.imageViews.begin(), scratch.imageViews.end(), VK_NULL_HANDLE) ==
                          scratch.imageViews.end();
    // A description without attachments passes the completeness test, as nothing in it was
    // missing, and is refused here because its width and height are still 0.
    if (!hasViews || width_ == 0 || height_ == 0) {
        reportVulkanFailure("vkCreateFramebuffer", refusedValueResult);
        return;
    }
    VkFramebufferCreateInfo framebufferInfo{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    framebufferInfo.renderPass = renderPass_;
    framebufferInfo.attachmentCount = static_cast<std::uint32_t>(scratch.imageViews.size());
    framebufferInfo.pAttachments = scratch.imageViews.empty() ? nullptr : scratch.imageViews.data();
    framebufferInfo.width = width_;
    framebufferInfo.height = height_;
    framebufferInfo.layers = 1;
    const VkResult result = vkCreateFramebuffer(device_.vk(), &framebufferInfo, nullptr, &framebuffer_);
    if (result != VK_SUCCESS) {
        // Resetting the handle keeps isValid false and stops the destructor from destroying
        // something that was not created.
        framebuffer_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateFramebuffer", result);
    }
}

// The handles are destroyed through device_, which is only a reference, so the device must outlive
// the framebuffer.
VulkanFramebuffer::~VulkanFramebuffer() {
    if (framebuffer_ != VK_NULL_HANDLE) vkDestroyFramebuffer(device_.vk(), framebuffer_, nullptr);
    if (renderPass_ != VK_NULL_HANDLE) vkDestroyRenderPass(device_.vk(), renderPass_, nullptr);
    // The owned depth view goes after them, with the members.
}

} // namespace ferrin
