/*
 * Builds the pipeline in the constructor with two passes over the libraries: the first counts the
 * specialised symbols, the second turns symbols into shader stages and gives the general ones a
 * group each. Hit groups follow, finding their stages by name in a table that lives only as long
 * as the constructor. Problems are gathered in one flag, so the driver is called only when nothing
 * was refused and a refusal prints one line here. The group numbers given out on the way are what
 * getProgram answers later.
 */
#include "ferrin/vulkan/raytracing_pipeline.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/shader.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <optional>
#include <vector>

namespace ferrin {

namespace {

VkRayTracingShaderGroupCreateInfoKHR shaderGroup(VkRayTracingShaderGroupTypeKHR type) {
    VkRayTracingShaderGroupCreateInfoKHR group{VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR};
    group.type = type;
    // Zero is a valid stage index, so the slots a group does not use must hold the unused marker
    // rather than the zero of initialisation.
    group.generalShader = VK_SHADER_UNUSED_KHR;
    group.closestHitShader = VK_SHADER_UNUSED_KHR;
    group.anyHitShader = VK_SHADER_UNUSED_KHR;
    group.intersectionShader = VK_SHADER_UNUSED_KHR;
    return group;
}

// Ray-generation, miss and callable symbols are shader groups of their own.
bool isGeneralSymbol(RenderRaytracingShaderType type) {
    return type == RenderRaytracingShaderType::RAYGEN || type == RenderRaytracingShaderType::MISS ||
           type == RenderRaytracingShaderType::CALLABLE;
}

} // namespace

VulkanRaytracingPipeline::VulkanRaytracingPipeline(VulkanDevice& device,
                                                   const RenderRaytracingPipelineDesc& desc)
    : VulkanPipeline(device, RenderPipelineType::RAYTRACING) {
    constexpr const char* call = "vkCreateRayTracingPipelinesKHR";
    const VkPipelineLayout layout = pipelineLayoutOf(desc.pipelineLayout);
    // Without ray tracing the device has no such entry point.
    bool acceptable = device.getCapabilities().raytracing && layout != VK_NULL_HANDLE;

    // Reserved before any stage points at one, so that their addresses hold.
    std::vector<SpecializationConstants> specializations;
    std::size_t specialized = 0;
    for (std::uint32_t l = 0; l < desc.librariesCount; ++l) {
        const RenderRaytracingPipelineLibrary& library = desc.libraries[l];
        for (std::uint32_t s = 0; s < library.symbolsCount; ++s)
            specialized += library.symbols[s].specConstantsCount != 0;
    }
    // A stage points at the record inside its element, so a reallocation would leave earlier
    // stages with dangling pointers. The count above and the emplace_back below must therefore
    // keep the same condition, specConstantsCount != 0.
    specializations.reserve(specialized);

    std::vector<VkPipelineShaderStageCreateInfo> stages;
    std::vector<VkRayTracingShaderGroupCreateInfoKHR> groups;
    // Stage and group numbers differ. Symbols raygen, closest hit, miss in that order become
    // stages 0, 1, 2, but only raygen and miss get groups, 0 and 1; one hit group then becomes
    // group 2, with closestHitShader = 1.
    std::unordered_map<std::string, std::uint32_t> stageIndices;
    for (std::uint32_t l = 0; l < desc.librariesCount; ++l) {
        const RenderRaytracingPipelineLibrary& library = desc.libraries[l];
        const auto* shader = static_cast<const VulkanShader*>(library.shader);
        acceptable = acceptable && shader && shader->isValid();
        for (std::uint32_t s = 0; s < library.symbolsCount; ++s) {
            const RenderRaytracingPipelineLibrarySymbol& symbol = library.symbols[s];
            if (!symbol.importName) {
                acceptable = false;
                continue;
            }
            // Hit groups and getProgram look symbols up by this name, while the stage itself uses
            // importName, the entry point inside the shader module.
            const std::string name = symbol.exportName ? symbol.exportName : symbol.importName;
            // Taken before the push, so it is the index this stage will have.
            const auto stageIndex = static_cast<std::uint32_t>(stages.size());
            if (isGeneralSymbol(symbol.type)) {
                programs_[name] = {static_cast<std::uint32_t>(groups.size())};
                groups.push_back(shaderGroup(VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR));
                groups.back().generalShader = stageIndex;
            }
            VkPipelineShaderStageCreateInfo stage{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
            stage.stage = toVkShaderStage(symbol.type);
            // A missing shader still gets a stage, so that the remaining symbols can be gathered;
            // the flag is already false and keeps the null module from the driver.
            stage.module = shader ? shader->vk() : VK_NULL_HANDLE;
            stage.pName = symbol.importName;
            if (symbol.specConstantsCount != 0) {
                specializations.emplace_back().assign(symbol.specConstants, symbol.specConstantsCount);
                stage.pSpecializationInfo = specializations.back().info();
            }
            // A symbol type that translates to no stage bit refuses the pipeline.
            acceptable = acceptable && stage.stage != 0;
            stages.push_back(stage);
            // When two symbols share a name the later one wins here and, for general symbols, in
            // programs_ too.
            stageIndices[name] = stageIndex;
        }
    }

    // A named symbol that no library provides refuses the pipeline.
    auto stageOf = [&](const char* name) -> std::uint32_t {
        // An absent name is allowed and leaves the slot unused; only a name that is given but not
        // found is an error.
        if (!name) return VK_SHADER_UNUSED_KHR;
        const auto found = stageIndices.find(name);
        if (found == stageIndices.end()) {
            acceptable = false;
            return VK_SHADER_UNUSED_KHR;
        }
        return found->second;
    };
    for (std::uint32_t h = 0; h < desc.hitGroupsCount; ++h) {
        const RenderRaytracingPipelineHitGroup& hitGroup = desc.hitGroups[h];
        // Triangles have no intersection shader; a group with one is procedural.
        VkRayTracingShaderGroupCreateInfoKHR group =
            shaderGroup(hitGroup.intersectionName ? VK_RAY_TRACING_SHADER_GROUP_TYPE_PROCEDURAL_HIT_GROUP_KHR
                                                  : VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR);
        group.closestHitShader = stageOf(hitGroup.closestHitName);
        group.anyHitShader = stageOf(hitGroup.anyHitName);
        group.intersectionShader = stageOf(hitGroup.intersectionName);
        // Hit groups are numbered on from the general groups. An unnamed one still takes its
        // number but cannot be found through getProgram.
        if (hitGroup.name) programs_[hitGroup.name] = {static_cast<std::uint32_t>(groups.size())};
        groups.push_back(group);
    }
    // Checked only after the hit groups, because stageOf can still clear the flag while they are
    // built.
    if (!acceptable) {
        reportVulkanFailure(call, refusedValueResult);
        return;
    }

    // The payload and attribute sizes and state updates are Direct3D 12's.
    VkRayTracingPipelineCreateInfoKHR pipelineInfo{VK_STRUCTURE_TYPE_RAY_TRACING_PIPELINE_CREATE_INFO_KHR};
    // The create info points into the local vectors, which stay unchanged until the call below
    // returns.
    pipelineInfo.stageCount = static_cast<std::uint32_t>(stages.size());
    pipelineInfo.pStages = stages.data();
    pipelineInfo.groupCount = static_cast<std::uint32_t>(groups.size());
    pipelineInfo.pGroups = groups.data();
    pipelineInfo.maxPipelineRayRecursionDepth = desc.maxRecursionDepth;
    pipelineInfo.layout = layout;
    pipelineInfo.basePipelineIndex = -1;
    const VkResult result = vkCreateRayTracingPipelinesKHR(device.vk(), VK_NULL_HANDLE, VK_NULL_HANDLE, 1,
                                                           &pipelineInfo, nullptr, &pipeline_);
    if (result != VK_SUCCESS) {
        pipeline_ = VK_NULL_HANDLE;
        reportVulkanFailure(call, result);
        return;
    }
    // Stays 0 after a refusal or a failed creation, as both return earlier.
    groupCount_ = pipelineInfo.groupCount;
}

RenderPipelineProgram VulkanRaytracingPipeline::getProgram(const std::string& name) const {
    const auto found = programs_.find(name);
    return found != programs_.end() ? found->second : RenderPipelineProgram{unknownProgram};
}

} // namespace ferrin
