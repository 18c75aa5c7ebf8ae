/*
 * Turns a sampler description into a VkSampler held for the object's lifetime. The constructor
 * translates the description field by field, then tests the translated values together, and calls
 * Vulkan only if they pass. Refusal and a failed call end alike: one reported failure and a null
 * handle, which the destructor skips.
 */
#include "ferrin/vulkan/sampler.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

VulkanSampler::VulkanSampler(VulkanDevice& device, const RenderSamplerDesc& desc) : device_(device) {
    VkSamplerCreateInfo samplerInfo{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    samplerInfo.magFilter = toVkFilter(desc.magFilter);
    samplerInfo.minFilter = toVkFilter(desc.minFilter);
    samplerInfo.mipmapMode = toVkSamplerMipmapMode(desc.mipmapMode);
    samplerInfo.addressModeU = toVkSamplerAddressMode(desc.addressU);
    samplerInfo.addressModeV = toVkSamplerAddressMode(desc.addressV);
    samplerInfo.addressModeW = toVkSamplerAddressMode(desc.addressW);
    samplerInfo.mipLodBias = desc.mipLODBias;
    samplerInfo.anisotropyEnable = desc.anisotropyEnabled;
    samplerInfo.maxAnisotropy = static_cast<float>(desc.maxAnisotropy);
    samplerInfo.compareEnable = desc.comparisonEnabled;
    samplerInfo.compareOp = toVkCompareOp(desc.comparisonFunc);
    samplerInfo.minLod = desc.minLOD;
    samplerInfo.maxLod = desc.maxLOD;
    samplerInfo.borderColor = toVkBorderColor(desc.borderColor);
    samplerInfo.unnormalizedCoordinates = VK_FALSE;

    // MIRROR_ONCE exists only where the device has the mirror-clamp-to-edge extension.
    const bool mirrorOnce = device_.getCapabilities().samplerMirrorClampToEdge;
    // A MAX_ENUM value here marks a description value with no Vulkan counterpart. The comparison
    // function and border colour are tested even if comparison is off or no border is used, so a
    // description must fill them in regardless.
    bool acceptable = samplerInfo.magFilter != VK_FILTER_MAX_ENUM &&
                      samplerInfo.minFilter != VK_FILTER_MAX_ENUM &&
                      samplerInfo.mipmapMode != VK_SAMPLER_MIPMAP_MODE_MAX_ENUM &&
                      samplerInfo.compareOp != VK_COMPARE_OP_MAX_ENUM &&
                      samplerInfo.borderColor != VK_BORDER_COLOR_MAX_ENUM;
    // One bad axis refuses the whole sampler: mirror-once on V alone, without the extension, turns
    // acceptable false and the W pass cannot turn it back.
    for (VkSamplerAddressMode mode :
         {samplerInfo.addressModeU, samplerInfo.addressModeV, samplerInfo.addressModeW}) {
        acceptable = acceptable && mode != VK_SAMPLER_ADDRESS_MODE_MAX_ENUM &&
                     (mirrorOnce || mode != VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE);
    }
    if (!acceptable) {
        reportVulkanFailure("vkCreateSampler", refusedValueResult);
        return;
    }
    const VkResult result = vkCreateSampler(device_.vk(), &samplerInfo, nullptr, &sampler_);
    if (result != VK_SUCCESS) {
        // Put back to null so that isValid and the destructor do not depend on what the failed
        // call left in the handle.
        sampler_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateSampler", result);
    }
}

VulkanSampler::~VulkanSampler() {
    if (sampler_ != VK_NULL_HANDLE) vkDestroySampler(device_.vk(), sampler_, nullptr);
}

} // namespace ferrin
