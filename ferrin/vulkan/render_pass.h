// Render passes of one graphics subpass over colour attachments in order and an optional depth
// attachment after them. Framebuffers and graphics pipelines make theirs here, so that the two are
// compatible whenever their formats and sample counts agree.
#pragma once

#include "ferrin/vulkan/vulkan_includes.h"

#include <span>

namespace ferrin {

class VulkanDevice;

// Loaded and stored, stencil ignored, in the colour-attachment layout throughout.
VkAttachmentDescription colorAttachmentDescription(VkFormat format, VkSampleCountFlagBits samples);

// Loaded and stored (depth and stencil) in the depth-stencil-attachment layout throughout; a
// read-only attachment stays in the read-only layout and, where the device has the load/store-op
// "none" extension, is neither loaded nor stored.
VkAttachmentDescription depthAttachmentDescription(VkFormat format, VkSampleCountFlagBits samples,
                                                   bool readOnly, bool loadStoreOpNone);

// The colour attachments, then the depth attachment when hasDepth; each referenced in its own
// layout. Null after the failure line when the render pass cannot be made.
VkRenderPass createSubpassRenderPass(VulkanDevice& device,
                                     std::span<const VkAttachmentDescription> attachments, bool hasDepth);

} // namespace ferrin
