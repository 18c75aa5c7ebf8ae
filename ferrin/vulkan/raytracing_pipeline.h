// The Vulkan ray-tracing pipeline: the libraries' symbols as stages, ray-generation, miss and
// callable symbols and the hit groups as shader groups, and the program table that names the groups.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/vulkan/pipeline.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace ferrin {

class VulkanRaytracingPipeline final : public VulkanPipeline {
public:
    // Refused (after the failure line) where the device has no ray tracing, and when a hit group
    // names a symbol that no library provides.
    VulkanRaytracingPipeline(VulkanDevice& device, const RenderRaytracingPipelineDesc& desc);

    // The index of the named shader group; unknownProgram for a name no group carries.
    RenderPipelineProgram getProgram(const std::string& name) const override;
    // Set when the pipeline was made; the shader binding table reads this many group handles.
    std::uint32_t groupCount() const { return groupCount_; }

    static constexpr std::uint32_t unknownProgram = 0xFFFFFFFF;

private:
    std::unordered_map<std::string, RenderPipelineProgram> programs_;
    std::uint32_t groupCount_ = 0;
};

} // namespace ferrin
