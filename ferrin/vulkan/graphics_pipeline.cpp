/*
 * Turns a graphics pipeline description into a compiled Vulkan pipeline with a matching render
 * pass, or shares a pair that already exists. The constructor translates the description part by
 * part into per-thread lists and collects the verdicts in one flag, tested before any Vulkan
 * object is made. It then asks the base pipeline, through programFor, for a program that fits;
 * failing that, it calls createRenderPass and compiles. Both handles belong to a reference-counted
 * Program, so pipelines that share it can be destroyed in any order.
 */
#include "ferrin/vulkan/graphics_pipeline.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/render_pass.h"
#include "ferrin/vulkan/shader.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace ferrin {

namespace {

// Per-thread lists for building a pipeline, cleared and refilled on every call, so that pipelines
// can be made on several threads at once without allocating in steady state.
struct GraphicsScratch {
    // These records borrow pointers to entry-point names and specialization data, so they are
    // meaningful only until the constructor that filled them returns.
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    std::vector<VkSampleLocationEXT> sampleLocations;
    std::vector<VkPipelineColorBlendAttachmentState> blendAttachments;
    std::vector<VkDynamicState> dynamicStates;
    std::vector<VkFormat> renderTargetFormats;
    // Only createRenderPass uses this list. It is separate from renderTargetFormats because the
    // constructor passes that list's data in while this one is being refilled.
    std::vector<VkAttachmentDescription> attachments;
    SpecializationConstants specialization;
};

// The constructor and createRenderPass share this instance on a thread, so one pipeline must be
// finished before the next is begun there.
thread_local GraphicsScratch graphicsScratch;

bool validSampleCount(std::uint32_t count) {
    // Accepts 1, 2, 4 and so on up to 64. Zero has no bit set and 3 has two, so both are refused.
    return std::has_single_bit(count) && count <= VK_SAMPLE_COUNT_64_BIT;
}

// The description has one read mask, one write mask and one reference, so both faces receive the
// same three values and differ only in operations and comparison.
VkStencilOpState stencilState(const RenderStencilOpDesc& face, const RenderGraphicsPipelineDesc& desc) {
    VkStencilOpState state{};
    state.failOp = toVkStencilOp(face.failOp);
    state.passOp = toVkStencilOp(face.passOp);
    state.depthFailOp = toVkStencilOp(face.depthFailOp);
    state.compareOp = toVkCompareOp(face.compareFunction);
    state.compareMask = desc.stencilReadMask;
    state.writeMask = desc.stencilWriteMask;
    state.reference = desc.stencilReference;
    return state;
}

// A MAX_ENUM value is taken as the sign that a translation found no counterpart. The caller
// applies this even when the stencil test is off, so unused faces need valid operations too.
bool stencilStateAcceptable(const VkStencilOpState& state) {
    return state.failOp != VK_STENCIL_OP_MAX_ENUM && state.passOp != VK_STENCIL_OP_MAX_ENUM &&
           state.depthFailOp != VK_STENCIL_OP_MAX_ENUM && state.compareOp != VK_COMPARE_OP_MAX_ENUM;
}

// This does not look at blendEnable, so a target with blending off must still carry factors and
// operations that translate.
bool blendStateAcceptable(const VkPipelineColorBlendAttachmentState& state) {
    return state.srcColorBlendFactor != VK_BLEND_FACTOR_MAX_ENUM &&
           state.dstColorBlendFactor != VK_BLEND_FACTOR_MAX_ENUM &&
           state.colorBlendOp != VK_BLEND_OP_MAX_ENUM &&
           state.srcAlphaBlendFactor != VK_BLEND_FACTOR_MAX_ENUM &&
           state.dstAlphaBlendFactor != VK_BLEND_FACTOR_MAX_ENUM &&
           state.alphaBlendOp != VK_BLEND_OP_MAX_ENUM;
}

// Appends the stage of a shader that is present; false when it is present but cannot be used.
bool appendStage(std::vector<VkPipelineShaderStageCreateInfo>& stages, const RenderShader* shader,
                 VkShaderStageFlagBits stage, const VkSpecializationInfo* specialization) {
    // Absence counts as success, which makes the geometry and pixel shaders optional. The
    // constructor demands the vertex shader separately.
    if (!shader) return true;
    const VulkanShader* usable = usableShader(shader);
    if (!usable) return false;
    VkPipelineShaderStageCreateInfo stageInfo{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stageInfo.stage = stage;
    stageInfo.module = usable->vk();
    // The stage borrows this name, the module and the specialization data; they must stay alive
    // until vkCreateGraphicsPipelines has returned.
    stageInfo.pName = usable->entryPointName().c_str();
    stageInfo.pSpecializationInfo = specialization;
    stages.push_back(stageInfo);
    return true;
}

} // namespace

// Owns a compiled pipeline and its render pass on behalf of the pipelines that hold it by shared
// pointer. The two handles live and die together, since a sharing pipeline uses both.
struct VulkanGraphicsPipeline::Program {
    VkDevice device = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;

    // The pipeline handle may be null: after a failed compilation the program still takes over the
    // render pass, so that it gets released.
    Program(VkDevice owner, VkPipeline compiled, VkRenderPass pass)
        : device(owner), pipeline(compiled), renderPass(pass) {}
    // A copy would destroy the same handles a second time.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    // Runs when the last holder lets go. Only the raw device handle is kept, so the device must
    // still exist then.
    ~Program() {
        if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device, pipeline, nullptr);
        if (renderPass != VK_NULL_HANDLE) vkDestroyRenderPass(device, renderPass, nullptr);
    }
};

std::uint32_t graphicsViewportCount(const RenderGraphicsPipelineDesc& desc) {
    // A depth-only pipeline has no render targets but still needs one viewport: 0 targets give 1,
    // and 4 give 4.
    return std::max(desc.renderTargetCount, 1u);
}

// Whether bias applies is fixed at compile time, while dynamic bias values arrive later from the
// command list. A dynamic pipeline therefore enables it even when the description's values are
// zero.
bool depthBiasEnabled(const RenderGraphicsPipelineDesc& desc) {
    return desc.dynamicDepthBias || desc.depthBias != 0 || desc.depthBiasClamp != 0.0f ||
           desc.slopeScaledDepthBias != 0.0f;
}

float sampleLocationCoordinate(std::int8_t sixteenths, float rangeMin, float rangeMax) {
    // Maps -8 to 7 linearly onto the device's range. For a range of 0 to 0.9375, -8 gives 0, 0
    // gives 8 * 0.9375 / 15 = 0.5, and 7 gives 0.9375. The addition is done in int, so it cannot
    // overflow the 8-bit input.
    return rangeMin + static_cast<float>(sixteenths + 8) * (rangeMax - rangeMin) / 15.0f;
}

// Returns a render pass that the caller must destroy, or null after a failure. With a colorCount
// of 0 the format array is not read, so it may then be null.
VkRenderPass VulkanGraphicsPipeline::createRenderPass(VulkanDevice& device, const VkFormat* colorFormats,
                                                      std::uint32_t colorCount, VkFormat depthFormat,
                                                      VkSampleCountFlagBits sampleCount) {
    std::vector<VkAttachmentDescription>& attachments = graphicsScratch.attachments;
    attachments.clear();
    bool acceptable = validSampleCount(sampleCount);
    for (std::uint32_t i = 0; i < colorCount; ++i) {
        acceptable = acceptable && colorFormats[i] != VK_FORMAT_UNDEFINED;
        attachments.push_back(colorAttachmentDescription(colorFormats[i], sampleCount));
    }
    // An undefined depth format means no depth attachment rather than an error. The constructor
    // has already refused a given format that does not translate.
    const bool hasDepth = depthFormat != VK_FORMAT_UNDEFINED;
    // The two false arguments ask for an ordinary writable depth attachment. Vulkan's render pass
    // compatibility ignores load and store operations and layouts, so this pass can still match a
    // framebuffer whose own pass treats depth as read-only.
    if (hasDepth) attachments.push_back(depthAttachmentDescription(depthFormat, sampleCount, false, false));
    if (!acceptable) {
        reportVulkanFailure("vkCreateRenderPass", refusedValueResult);
        return VK_NULL_HANDLE;
    }
    return createSubpassRenderPass(device, attachments, hasDepth);
}

// A refused description or a failed call is reported, not thrown, and leaves the object without a
// usable pipeline. The order matters: validation comes first, then sharing, then creation, so a
// description that would share a program passes the same checks as one that is compiled.
VulkanGraphicsPipeline::VulkanGraphicsPipeline(VulkanDevice& device, const RenderGraphicsPipelineDesc& desc)
    : VulkanPipeline(device, RenderPipelineType::GRAPHICS) {
    GraphicsScratch& scratch = graphicsScratch;
    const VkPipelineLayout layout = pipelineLayoutOf(desc.pipelineLayout);
    // From here the flag can only turn false. The later sections still run after a failure, so
    // they must tolerate bad input themselves.
    bool acceptable =
        layout != VK_NULL_HANDLE && desc.vertexShader && desc.renderTargetCount <= renderTargetMaxCount;

    // The constants are stored before the stages are built, because the stages in use all point to
    // this one block.
    scratch.specialization.assign(desc.specConstants, desc.specConstantsCount);
    const VkSpecializationInfo* specialization = scratch.specialization.info();
    scratch.stages.clear();
    // The earlier verdict stands last so that it does not short-circuit the stage calls. The calls
    // do stop at the first shader that cannot be used.
    acceptable =
        appendStage(scratch.stages, desc.vertexShader, VK_SHADER_STAGE_VERTEX_BIT, specialization) &&
        appendStage(scratch.stages, desc.geometryShader, VK_SHADER_STAGE_GEOMETRY_BIT, specialization) &&
        appendStage(scratch.stages, desc.pixelShader, VK_SHADER_STAGE_FRAGMENT_BIT, specialization) &&
        acceptable;

    scratch.bindings.clear();
    for (std::uint32_t i = 0; i < desc.inputSlotsCount; ++i) {
        const RenderInputSlot& slot = desc.inputSlots[i];
        scratch.bindings.push_back({slot.index, slot.stride, toVkVertexInputRate(slot.classification)});
        acceptable = acceptable && scratch.bindings.back().inputRate != VK_VERTEX_INPUT_RATE_MAX_ENUM;
    }
    // Semantic names and indices are Direct3D 12's.
    scratch.attributes.clear();
    for (std::uint32_t i = 0; i < desc.inputElementsCount; ++i) {
        const RenderInputElement& element = desc.inputElements[i];
        scratch.attributes.push_back(
            {element.location, element.slotIndex, toVkFormat(element.format), element.alignedByteOffset});
        acceptable = acceptable && scratch.attributes.back().format != VK_FORMAT_UNDEFINED;
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = static_cast<std::uint32_t>(scratch.bindings.size());
    vertexInput.pVertexBindingDescriptions = scratch.bindings.empty() ? nullptr : scratch.bindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(scratch.attributes.size());
    vertexInput.pVertexAttributeDescriptions =
        scratch.attributes.empty() ? nullptr : scratch.attributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly{
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    inputAssembly.topology = toVkPrimitiveTopology(desc.primitiveTopology);
    // Restart is limited to strips, where an index can end one strip and begin the next; core
    // Vulkan does not allow it for list topologies.
    inputAssembly.primitiveRestartEnable = desc.primitiveTopology == RenderPrimitiveTopology::LINE_STRIP ||
                                           desc.primitiveTopology == RenderPrimitiveTopology::TRIANGLE_STRIP;
    acceptable = acceptable && inputAssembly.topology != VK_PRIMITIVE_TOPOLOGY_MAX_ENUM;

    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Only the count is fixed here. The rectangles are dynamic state, so the command list has to
    // set this many viewports and scissors before drawing.
    viewport.viewportCount = graphicsViewportCount(desc);
    viewport.scissorCount = viewport.viewportCount;

    VkPipelineRasterizationStateCreateInfo rasterization{
        VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    // The meaning is inverted: in Vulkan, turning depth clamping on is what turns clipping against
    // the near and far planes off.
    rasterization.depthClampEnable = !desc.depthClipEnabled;
    rasterization.rasterizerDiscardEnable = VK_FALSE;
    rasterization.polygonMode = VK_POLYGON_MODE_FILL;
    rasterization.cullMode = toVkCullMode(desc.cullMode);
    rasterization.frontFace = toVkFrontFace(desc.frontFace);
    rasterization.lineWidth = 1.0f;
    rasterization.depthBiasEnable = depthBiasEnabled(desc);
    // For dynamic bias the factors stay zero, since Vulkan ignores them and takes the values set
    // on the command list.
    if (!desc.dynamicDepthBias) {
        rasterization.depthBiasConstantFactor = static_cast<float>(desc.depthBias);
        rasterization.depthBiasClamp = desc.depthBiasClamp;
        rasterization.depthBiasSlopeFactor = desc.slopeScaledDepthBias;
    }
    acceptable = acceptable && rasterization.cullMode != VK_CULL_MODE_FLAG_BITS_MAX_ENUM;

    const std::uint32_t sampleCount = desc.multisampling.sampleCount;
    // Checked here as well as in createRenderPass, because a pipeline that shares a program
    // returns before reaching that function.
    acceptable = acceptable && validSampleCount(sampleCount);
    VkPipelineMultisampleStateCreateInfo multisample{
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(sampleCount);
    multisample.alphaToCoverageEnable = desc.alphaToCoverageEnabled;
    // Declared outside the condition because multisample.pNext may point to it, and it has to last
    // until the pipeline is compiled.
    VkPipelineSampleLocationsStateCreateInfoEXT sampleLocationsState{
        VK_STRUCTURE_TYPE_PIPELINE_SAMPLE_LOCATIONS_STATE_CREATE_INFO_EXT};
    // Custom positions only where the device has them; elsewhere the standard ones stay.
    if (desc.multisampling.sampleLocationsEnabled && device.getCapabilities().sampleLocations) {
        const VkPhysicalDeviceSampleLocationsPropertiesEXT& properties = device.sampleLocationsProperties();
        const float rangeMin = properties.sampleLocationCoordinateRange[0];
        const float rangeMax = properties.sampleLocationCoordinateRange[1];
        // The bound keeps the loop inside the description's fixed array when the sample count is
        // larger than it.
        const std::uint32_t count =
            std::min<std::uint32_t>(sampleCount, std::size(desc.multisampling.sampleLocations));
        scratch.sampleLocations.clear();
        for (std::uint32_t j = 0; j < count; ++j) {
            const RenderSampleLocation& location = desc.multisampling.sampleLocations[j];
            scratch.sampleLocations.push_back({sampleLocationCoordinate(location.x, rangeMin, rangeMax),
                                               sampleLocationCoordinate(location.y, rangeMin, rangeMax)});
        }
        sampleLocationsState.sampleLocationsEnable = VK_TRUE;
        sampleLocationsState.sampleLocationsInfo = {VK_STRUCTURE_TYPE_SAMPLE_LOCATIONS_INFO_EXT};
        sampleLocationsState.sampleLocationsInfo.sampleLocationsPerPixel = multisample.rasterizationSamples;
        // A 1 by 1 grid repeats the same sample pattern in every pixel.
        sampleLocationsState.sampleLocationsInfo.sampleLocationGridSize = {1, 1};
        sampleLocationsState.sampleLocationsInfo.sampleLocationsCount = count;
        sampleLocationsState.sampleLocationsInfo.pSampleLocations = scratch.sampleLocations.data();
        multisample.pNext = &sampleLocationsState;
    }

    VkPipelineDepthStencilStateCreateInfo depthStencil{
        VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depthStencil.depthTestEnable = desc.depthEnabled;
    depthStencil.depthWriteEnable = desc.depthWriteEnabled;
    depthStencil.depthCompareOp = toVkCompareOp(desc.depthFunction);
    depthStencil.depthBoundsTestEnable = VK_FALSE;
    depthStencil.stencilTestEnable = desc.stencilEnabled;
    depthStencil.front = stencilState(desc.stencilFrontFace, desc);
    depthStencil.back = stencilState(desc.stencilBackFace, desc);
    depthStencil.minDepthBounds = 0.0f;
    depthStencil.maxDepthBounds = 1.0f;
    acceptable = acceptable && depthStencil.depthCompareOp != VK_COMPARE_OP_MAX_ENUM &&
                 stencilStateAcceptable(depthStencil.front) && stencilStateAcceptable(depthStencil.back);

    // Too many targets have already cleared the flag, but this loop runs before the refusal, so
    // the clamp keeps it inside the description's arrays.
    const std::uint32_t targetCount = std::min(desc.renderTargetCount, renderTargetMaxCount);
    scratch.blendAttachments.clear();
    scratch.renderTargetFormats.clear();
    for (std::uint32_t i = 0; i < targetCount; ++i) {
        const RenderBlendDesc& blend = desc.renderTargetBlend[i];
        VkPipelineColorBlendAttachmentState state{};
        state.blendEnable = blend.blendEnabled != 0;
        state.srcColorBlendFactor = toVkBlendFactor(blend.srcBlend);
        state.dstColorBlendFactor = toVkBlendFactor(blend.dstBlend);
        state.colorBlendOp = toVkBlendOp(blend.blendOp);
        state.srcAlphaBlendFactor = toVkBlendFactor(blend.srcBlendAlpha);
        state.dstAlphaBlendFactor = toVkBlendFactor(blend.dstBlendAlpha);
        state.alphaBlendOp = toVkBlendOp(blend.blendOpAlpha);
        // Keeps the four colour component bits and drops the others: 0x1F becomes 0xF.
        state.colorWriteMask = blend.renderTargetWriteMask & 0xF;
        acceptable = acceptable && blendStateAcceptable(state);
        scratch.blendAttachments.push_back(state);
        // An undefined colour format is not judged here; createRenderPass refuses it when the
        // formats are turned into attachments.
        scratch.renderTargetFormats.push_back(toVkFormat(desc.renderTargetFormat[i]));
    }
    VkPipelineColorBlendStateCreateInfo colorBlend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    colorBlend.logicOpEnable = desc.logicOpEnabled;
    colorBlend.logicOp = toVkLogicOp(desc.logicOp);
    colorBlend.attachmentCount = targetCount;
    colorBlend.pAttachments = scratch.blendAttachments.empty() ? nullptr : scratch.blendAttachments.data();
    // Unlike the blend and stencil values, the logic operation matters only when it is enabled, so
    // an untranslatable one is tolerated otherwise.
    acceptable = acceptable && (!desc.logicOpEnabled || colorBlend.logicOp != VK_LOGIC_OP_MAX_ENUM);

    // A depth format that is given must be one Vulkan knows.
    const VkFormat depthFormat = toVkFormat(desc.depthTargetFormat);
    acceptable =
        acceptable && (desc.depthTargetFormat == RenderFormat::UNKNOWN || depthFormat != VK_FORMAT_UNDEFINED);
    // No Vulkan object exists yet at this point, so returning leaves nothing to release.
    if (!acceptable) {
        reportVulkanFailure("vkCreateGraphicsPipelines", refusedValueResult);
        return;
    }

    const auto* base = static_cast<const VulkanPipeline*>(desc.basePipeline);
    // The type test must come before the cast to VulkanGraphicsPipeline. The assignment inside the
    // condition is intended: when the base offers nothing, program_ stays null and compilation
    // goes ahead.
    if (base != nullptr && base->type() == RenderPipelineType::GRAPHICS &&
        (program_ = static_cast<const VulkanGraphicsPipeline*>(base)->programFor(desc)) != nullptr) {
        // These are plain copies of handles owned by program_, whose shared ownership keeps them
        // valid even if the base pipeline is destroyed first.
        pipeline_ = program_->pipeline;
        renderPass_ = program_->renderPass;
        // A program is offered only by a pipeline compiled with the bound states dynamic, so this
        // one must supply its own values for them through boundState_. programDescription_ is not
        // set here, so a pipeline that shares a program does not offer it onward; using it as a
        // base leads to a fresh compilation.
        dynamicBound_ = true;
        boundState_ = graphicsBoundState(desc);
        return;
    }

    // assign replaces whatever the previous pipeline on this thread left in the list.
    scratch.dynamicStates.assign({VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR});
    if (desc.dynamicDepthBias) scratch.dynamicStates.push_back(VK_DYNAMIC_STATE_DEPTH_BIAS);
    // Needs both the description's consent and the device's support. Otherwise depth and blend
    // values are compiled in, and the pipeline cannot serve as a base for sharing.
    dynamicBound_ = desc.allowDerivatives && device.dynamicDepthAndBlend();
    if (dynamicBound_) {
        scratch.dynamicStates.insert(scratch.dynamicStates.end(), std::begin(boundDynamicStates),
                                     std::end(boundDynamicStates));
        boundState_ = graphicsBoundState(desc);
    }
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = static_cast<std::uint32_t>(scratch.dynamicStates.size());
    dynamic.pDynamicStates = scratch.dynamicStates.data();

    renderPass_ = createRenderPass(device, scratch.renderTargetFormats.data(), targetCount, depthFormat,
                                   multisample.rasterizationSamples);
    // createRenderPass has no pass to hand over, so no Program is made and program_ stays null.
    if (renderPass_ == VK_NULL_HANDLE) return;

    VkGraphicsPipelineCreateInfo pipelineInfo{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    pipelineInfo.stageCount = static_cast<std::uint32_t>(scratch.stages.size());
    pipelineInfo.pStages = scratch.stages.data();
    pipelineInfo.pVertexInputState = &vertexInput;
    pipelineInfo.pInputAssemblyState = &inputAssembly;
    pipelineInfo.pViewportState = &viewport;
    pipelineInfo.pRasterizationState = &rasterization;
    pipelineInfo.pMultisampleState = &multisample;
    pipelineInfo.pDepthStencilState = &depthStencil;
    pipelineInfo.pColorBlendState = &colorBlend;
    pipelineInfo.pDynamicState = &dynamic;
    pipelineInfo.layout = layout;
    pipelineInfo.renderPass = renderPass_;
    pipelineInfo.subpass = 0;
    // Vulkan's own pipeline derivation is not used; reuse happens by sharing a Program instead.
    pipelineInfo.basePipelineIndex = -1;
    VkPipeline compiled = VK_NULL_HANDLE;
    const VkResult result =
        vkCreateGraphicsPipelines(device.vk(), VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &compiled);
    if (result != VK_SUCCESS) {
        // A null handle tells the Program destructor that there is no pipeline to destroy.
        compiled = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateGraphicsPipelines", result);
    }
    // Made even when compilation failed, because the render pass needs an owner in that case too.
    program_ = std::make_shared<const Program>(device.vk(), compiled, renderPass_);
    pipeline_ = compiled;
    // Keeping the description is what lets later pipelines share this program, so it is stored
    // only when compilation worked and the bound states are dynamic.
    if (dynamicBound_ && compiled != VK_NULL_HANDLE) {
        programDescription_ = std::make_unique<const GraphicsProgramDescription>(desc);
    }
}

// program_ is released after this body has run, as members are; the handles survive as long as
// another pipeline holds the same program.
VulkanGraphicsPipeline::~VulkanGraphicsPipeline() {
    // The program owns the handle and destroys it with its last pipeline.
    pipeline_ = VK_NULL_HANDLE;
}

// Answers the compiled program if the given description can use it, else null. The returned shared
// pointer makes the caller a co-owner.
std::shared_ptr<const VulkanGraphicsPipeline::Program>
VulkanGraphicsPipeline::programFor(const RenderGraphicsPipelineDesc& desc) const {
    // The null test covers pipelines that kept no description: those with fixed depth and blend
    // state, those that failed to compile and those that share another's program.
    if (programDescription_ == nullptr || !programDescription_->sharesProgramWith(desc)) return nullptr;
    return program_;
}

} // namespace ferrin
