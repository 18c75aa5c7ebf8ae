// The Vulkan sampler: filtering, addressing, level-of-detail and comparison state.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/render_sampler.h"
#include "ferrin/vulkan/vulkan_includes.h"

namespace ferrin {

// Owns one VkSampler; refused or failed creation leaves the handle null, so check isValid before
// using vk. The device is held by reference and must outlive the sampler.
class VulkanDevice;

class VulkanSampler final : public RenderSampler {
public:
    VulkanSampler(VulkanDevice& device, const RenderSamplerDesc& desc);
    ~VulkanSampler() override;

    bool isValid() const { return sampler_ != VK_NULL_HANDLE; }
    VkSampler vk() const { return sampler_; }

private:
    VkSampler sampler_ = VK_NULL_HANDLE;
    VulkanDevice& device_;
};

} // namespace ferrin
