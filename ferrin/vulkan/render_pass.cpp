/*
 * Describes attachments and builds single-subpass render passes from them. The two description
 * functions fix the load and store operations and the layout of a colour or depth attachment; the
 * caller gathers their results in a span, colours first and depth last, and passes it to
 * createSubpassRenderPass. That function derives its references from the position in the span.
 */
#include "ferrin/vulkan/render_pass.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <vector>

namespace ferrin {

namespace {

// Reused from call to call to save allocations; one per thread, so concurrent calls do not share
// it.
thread_local std::vector<VkAttachmentReference> colorReferenceScratch;

// An attachment that stays in one layout for the whole render pass.
VkAttachmentDescription attachmentDescription(VkFormat format, VkSampleCountFlagBits samples,
                                              VkAttachmentLoadOp load, VkAttachmentStoreOp store,
                                              VkAttachmentLoadOp stencilLoad,
                                              VkAttachmentStoreOp stencilStore, VkImageLayout layout) {
    VkAttachmentDescription attachment{};
    attachment.format = format;
    attachment.samples = samples;
    attachment.loadOp = load;
    attachment.storeOp = store;
    attachment.stencilLoadOp = stencilLoad;
    attachment.stencilStoreOp = stencilStore;
    // With equal layouts the pass makes no transition at its start or end, so the image must
    // already be in this layout when the pass begins.
    attachment.initialLayout = layout;
    attachment.finalLayout = layout;
    return attachment;
}

} // namespace

VkAttachmentDescription colorAttachmentDescription(VkFormat format, VkSampleCountFlagBits samples) {
    // Earlier contents are kept, since the pass loads rather than clears. The stencil operations
    // do not matter for a colour format.
    return attachmentDescription(format, samples, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
                                 VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_DONT_CARE,
                                 VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
}

VkAttachmentDescription depthAttachmentDescription(VkFormat format, VkSampleCountFlagBits samples,
                                                   bool readOnly, bool loadStoreOpNone) {
    // NONE needs both conditions: an attachment the pass will not write, and a device that
    // supports these operations. Otherwise even a read-only attachment uses LOAD and STORE, and
    // STORE counts as a write for synchronisation.
    const bool untouched = readOnly && loadStoreOpNone;
    const VkAttachmentLoadOp load = untouched ? VK_ATTACHMENT_LOAD_OP_NONE_EXT : VK_ATTACHMENT_LOAD_OP_LOAD;
    const VkAttachmentStoreOp store =
        untouched ? VK_ATTACHMENT_STORE_OP_NONE_EXT : VK_ATTACHMENT_STORE_OP_STORE;
    // Depth and stencil share the same operations, so a combined format keeps both parts.
    return attachmentDescription(format, samples, load, store, load, store,
                                 readOnly ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                          : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
}

VkRenderPass createSubpassRenderPass(VulkanDevice& device,
                                     std::span<const VkAttachmentDescription> attachments, bool hasDepth) {
    const auto count = static_cast<std::uint32_t>(attachments.size());
    // With hasDepth the span must hold at least the depth attachment, as the unsigned subtraction
    // would wrap on an empty one.
    const std::uint32_t colorCount = hasDepth ? count - 1 : count;
    std::vector<VkAttachmentReference>& colorReferences = colorReferenceScratch;
    colorReferences.clear();
    for (std::uint32_t i = 0; i < colorCount; ++i) {
        colorReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    }
    VkAttachmentReference depthReference{};
    // Of three attachments with depth, the colours are references 0 and 1 and depth is 2. Its
    // layout comes from the description, so a read-only attachment is also read-only in the
    // subpass.
    if (hasDepth) depthReference = {colorCount, attachments.back().initialLayout};

    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = colorCount;
    subpass.pColorAttachments = colorReferences.empty() ? nullptr : colorReferences.data();
    subpass.pDepthStencilAttachment = hasDepth ? &depthReference : nullptr;

    // No subpass dependencies are given, so ordering against work outside the pass is left to the
    // caller's barriers.
    VkRenderPassCreateInfo renderPassInfo{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    renderPassInfo.attachmentCount = count;
    renderPassInfo.pAttachments = attachments.empty() ? nullptr : attachments.data();
    renderPassInfo.subpassCount = 1;
    renderPassInfo.pSubpasses = &subpass;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    const VkResult result = vkCreateRenderPass(device.vk(), &renderPassInfo, nullptr, &renderPass);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vkCreateRenderPass", result);
        return VK_NULL_HANDLE;
    }
    // The caller owns the handle and must destroy it; nothing here keeps a copy.
    return renderPass;
}

} // namespace ferrin
