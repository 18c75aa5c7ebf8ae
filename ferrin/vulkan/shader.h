// The Vulkan shader: a shader module of SPIR-V bytes and the entry point pipelines name.
#pragma once

#include "ferrin/render_enums.h"
#include "ferrin/render_pipeline.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>
#include <string>

namespace ferrin {

class VulkanDevice;

class VulkanShader final : public RenderShader {
public:
    // entryPointName may be null (an empty name). The format is recorded, not tested.
    VulkanShader(VulkanDevice& device, const void* data, std::uint64_t size, const char* entryPointName,
                 RenderShaderFormat format);
    ~VulkanShader() override;

    void prepare() override;

    bool isValid() const { return module_ != VK_NULL_HANDLE; }
    VkShaderModule vk() const { return module_; }
    const std::string& entryPointName() const { return entryPointName_; }
    RenderShaderFormat format() const { return format_; }

private:
    VkShaderModule module_ = VK_NULL_HANDLE;
    std::string entryPointName_;
    VulkanDevice& device_;
    RenderShaderFormat format_;
};

} // namespace ferrin
