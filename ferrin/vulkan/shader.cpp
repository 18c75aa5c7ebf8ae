/*
 * Wraps SPIR-V bytes in a shader module that lives as long as the object. The constructor does the
 * work, and after a refusal or failure the module stays null, which isValid reports and the
 * destructor skips.
 */
#include "ferrin/vulkan/shader.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

VulkanShader::VulkanShader(VulkanDevice& device, const void* data, std::uint64_t size,
                           const char* entryPointName, RenderShaderFormat format)
    : entryPointName_(entryPointName ? entryPointName : ""), device_(device), format_(format) {
    // SPIR-V is a whole number of 32-bit words, read in place as such.
    const bool whole = data && size != 0 && size % 4 == 0 && reinterpret_cast<std::uintptr_t>(data) % 4 == 0;
    // A size of 1024 bytes passes as 256 words, while 1022 is refused, as is a start address that
    // is not a multiple of 4.
    if (!whole) {
        reportVulkanFailure("vkCreateShaderModule", refusedValueResult);
        return;
    }
    VkShaderModuleCreateInfo moduleInfo{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan takes this size in bytes, although pCode points to words.
    moduleInfo.codeSize = size;
    moduleInfo.pCode = static_cast<const std::uint32_t*>(data);
    const VkResult result = vkCreateShaderModule(device_.vk(), &moduleInfo, nullptr, &module_);
    if (result != VK_SUCCESS) {
        module_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateShaderModule", result);
    }
}

VulkanShader::~VulkanShader() {
    if (module_ != VK_NULL_HANDLE) vkDestroyShaderModule(device_.vk(), module_, nullptr);
}

// The module is complete once created.
void VulkanShader::prepare() {}

} // namespace ferrin
