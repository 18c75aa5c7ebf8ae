/*
 * Keeps the lifetime of the VkPipeline that derived classes create, and turns the interface's
 * layouts, shaders and specialisation constants into what Vulkan's create calls take. A derived
 * constructor fills pipeline_, and it is destroyed here at the latest.
 */
#include "ferrin/vulkan/pipeline.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/pipeline_layout.h"
#include "ferrin/vulkan/shader.h"

namespace ferrin {

VulkanPipeline::VulkanPipeline(VulkanDevice& device, RenderPipelineType type)
    : device_(device), type_(type) {}

VulkanPipeline::~VulkanPipeline() {
    destroyPipeline();
}

void VulkanPipeline::destroyPipeline() {
    if (pipeline_ != VK_NULL_HANDLE) vkDestroyPipeline(device_.vk(), pipeline_, nullptr);
    // Cleared so that the base destructor does nothing when a derived one has already called this.
    pipeline_ = VK_NULL_HANDLE;
}

void VulkanPipeline::setName(const std::string&) const {}

RenderPipelineProgram VulkanPipeline::getProgram(const std::string&) const {
    return {0};
}

void SpecializationConstants::assign(const RenderSpecConstant* constants, std::uint32_t count) {
    entries.clear();
    data.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Three constants get offsets 0, 4 and 8, the byte positions of their values in data.
        entries.push_back({constants[i].index, 4 * i, 4});
        data.push_back(constants[i].value);
    }
}

const VkSpecializationInfo* SpecializationConstants::info() {
    if (entries.empty()) return nullptr;
    // The pointers are taken afresh here because assign may move the vectors' storage; call this
    // after assign, not before.
    record.mapEntryCount = static_cast<std::uint32_t>(entries.size());
    record.pMapEntries = entries.data();
    record.dataSize = data.size() * sizeof(std::uint32_t);
    record.pData = data.data();
    return &record;
}

VkPipelineLayout pipelineLayoutOf(const RenderPipelineLayout* layout) {
    return layout ? static_cast<const VulkanPipelineLayout*>(layout)->vk() : VK_NULL_HANDLE;
}

const VulkanShader* usableShader(const RenderShader* shader) {
    const auto* vulkanShader = static_cast<const VulkanShader*>(shader);
    if (!vulkanShader || !vulkanShader->isValid() || vulkanShader->entryPointName().empty()) return nullptr;
    return vulkanShader;
}

} // namespace ferrin
