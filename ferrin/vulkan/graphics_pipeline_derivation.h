// What a derived graphics pipeline may differ in from its base while the two share one compiled
// program: the depth test, depth writes and depth function, and each render target's blending. The
// derived pipeline sets those when it is bound.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ferrin {

// The states a pipeline with dynamic depth and blending sets when it is bound.
struct GraphicsBoundState {
    VkBool32 depthTestEnable = VK_FALSE;
    VkBool32 depthWriteEnable = VK_FALSE;
    VkCompareOp depthCompareOp = VK_COMPARE_OP_ALWAYS;
    std::uint32_t targetCount = 0;
    std::array<VkBool32, renderTargetMaxCount> blendEnables{};
    std::array<VkColorBlendEquationEXT, renderTargetMaxCount> blendEquations{};
};

// The bound state of a description (its first renderTargetCount targets, at most the maximum).
GraphicsBoundState graphicsBoundState(const RenderGraphicsPipelineDesc& desc);

// The dynamic states that replace the bound state in a pipeline's creation.
constexpr VkDynamicState boundDynamicStates[] = {
    VK_DYNAMIC_STATE_DEPTH_TEST_ENABLE_EXT, VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE_EXT,
    VK_DYNAMIC_STATE_DEPTH_COMPARE_OP_EXT, VK_DYNAMIC_STATE_COLOR_BLEND_ENABLE_EXT,
    VK_DYNAMIC_STATE_COLOR_BLEND_EQUATION_EXT};

// A base pipeline's description, kept with copies of the arrays it points to, so that a later
// description can be checked against it.
class GraphicsProgramDescription {
public:
    explicit GraphicsProgramDescription(const RenderGraphicsPipelineDesc& desc);

    // Whether a pipeline of `desc` may share the base's program: every setting but the bound state
    // (and the base and derivative fields themselves) is equal. Shaders and the layout count as equal
    // when they are the same objects.
    bool sharesProgramWith(const RenderGraphicsPipelineDesc& desc) const;

private:
    RenderGraphicsPipelineDesc desc_;
    std::vector<RenderInputSlot> inputSlots_;
    std::vector<RenderInputElement> inputElements_;
    std::vector<RenderSpecConstant> specConstants_;
};

} // namespace ferrin
