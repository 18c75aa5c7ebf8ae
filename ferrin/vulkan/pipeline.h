// What every Vulkan pipeline shares: the device, the pipeline type that picks the bind point, and
// its VkPipeline; and the specialisation of a shader stage.
#pragma once

#include "ferrin/render_enums.h"
#include "ferrin/render_pipeline.h"
#include "ferrin/render_records.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ferrin {

class VulkanDevice;
class VulkanShader;

class VulkanPipeline : public RenderPipeline {
public:
    ~VulkanPipeline() override;

    void setName(const std::string& name) const override;
    // Index 0 whatever the name; ray-tracing pipelines answer their shader groups' indices.
    RenderPipelineProgram getProgram(const std::string& name) const override;

    bool isValid() const { return pipeline_ != VK_NULL_HANDLE; }
    VkPipeline vk() const { return pipeline_; }
    RenderPipelineType type() const { return type_; }
    VulkanDevice& device() const { return device_; }

protected:
    VulkanPipeline(VulkanDevice& device, RenderPipelineType type);
    // For derived destructors that release what the pipeline was made with after it.
    void destroyPipeline();

    VkPipeline pipeline_ = VK_NULL_HANDLE;

private:
    VulkanDevice& device_;
    RenderPipelineType type_;
};

// The specialisation of a stage: constant i becomes the entry {its id, offset 4 x i, size 4} over a
// block of the constants' 32-bit values in order.
struct SpecializationConstants {
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<std::uint32_t> data;
    VkSpecializationInfo record{};

    void assign(const RenderSpecConstant* constants, std::uint32_t count);
    // Null without constants. Points into this object, which must stay where it is while the
    // answer is in use.
    const VkSpecializationInfo* info();
};

// The pipeline layout's handle, or null when the layout is missing or failed.
VkPipelineLayout pipelineLayoutOf(const RenderPipelineLayout* layout);
// The shader, or null when it is missing, failed or has no entry point to name.
const VulkanShader* usableShader(const RenderShader* shader);

} // namespace ferrin
