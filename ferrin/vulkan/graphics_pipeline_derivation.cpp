/*
 * Decides whether a later pipeline description can reuse the program compiled for an earlier one,
 * and extracts the depth and blend values in which the two may differ. GraphicsProgramDescription
 * keeps the base description with copies of its arrays, and sharesProgramWith compares each later
 * description against them, group by group. What graphicsBoundState reads is left out of that
 * comparison, apart from the target count. The two therefore have to change together: a state that
 * is neither compared nor set at bind time would silently keep the base's value.
 */
#include "ferrin/vulkan/graphics_pipeline_derivation.h"

#include "ferrin/vulkan/translations.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <tuple>

namespace ferrin {

namespace {

// A description's array; a null pointer is an empty one, whatever its count says.
template <typename T> std::span<const T> itemsOf(const T* items, std::uint32_t count) {
    return items != nullptr ? std::span<const T>(items, count) : std::span<const T>();
}

template <typename T> std::vector<T> copyOf(const T* items, std::uint32_t count) {
    const std::span<const T> kept = itemsOf(items, count);
    return std::vector<T>(kept.begin(), kept.end());
}

// The tuple holds references into the face, so it must be compared while the description it came
// from is still alive.
auto tied(const RenderStencilOpDesc& face) {
    return std::tie(face.passOp, face.failOp, face.depthFailOp, face.compareFunction);
}

bool sameMultisampling(const RenderMultisampling& a, const RenderMultisampling& b) {
    if (a.sampleCount != b.sampleCount || a.sampleLocationsEnabled != b.sampleLocationsEnabled) return false;
    // Both flags are equal by this point, so testing one is enough. With custom locations off, the
    // arrays are ignored and leftover values in them do not prevent sharing. With them on, the
    // whole array is compared, whatever the sample count is.
    return !a.sampleLocationsEnabled ||
           std::equal(std::begin(a.sampleLocations), std::end(a.sampleLocations),
                      std::begin(b.sampleLocations),
                      [](const RenderSampleLocation& x, const RenderSampleLocation& y) {
                          return x.x == y.x && x.y == y.y;
                      });
}

bool sameSemantic(const char* a, const char* b) {
    // The pointer test also covers two nulls, and the null checks keep strcmp from reading a null
    // pointer. Equal text at different addresses counts as equal.
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

bool sameInputs(const std::vector<RenderInputSlot>& slots, const std::vector<RenderInputElement>& elements,
                const RenderGraphicsPipelineDesc& desc) {
    const std::span<const RenderInputSlot> otherSlots = itemsOf(desc.inputSlots, desc.inputSlotsCount);
    const std::span<const RenderInputElement> otherElements =
        itemsOf(desc.inputElements, desc.inputElementsCount);
    // The four-iterator form of std::equal also compares lengths, so two slots against three is
    // unequal and nothing is read past the shorter array. Order counts too: the same slots listed
    // in another order do not match.
    const bool slotsEqual = std::equal(slots.begin(), slots.end(), otherSlots.begin(), otherSlots.end(),
                                       [](const RenderInputSlot& a, const RenderInputSlot& b) {
                                           return std::tie(a.index, a.stride, a.classification) ==
                                                  std::tie(b.index, b.stride, b.classification);
                                       });
    return slotsEqual &&
           std::equal(elements.begin(), elements.end(), otherElements.begin(), otherElements.end(),
                      [](const RenderInputElement& a, const RenderInputElement& b) {
                          return sameSemantic(a.semanticName, b.semanticName) &&
                                 std::tie(a.semanticIndex, a.location, a.format, a.slotIndex,
                                          a.alignedByteOffset) == std::tie(b.semanticIndex, b.location,
                                                                           b.format, b.slotIndex,
                                                                           b.alignedByteOffset);
                      });
}

bool sameSpecConstants(const std::vector<RenderSpecConstant>& constants,
                       const RenderGraphicsPipelineDesc& desc) {
    const std::span<const RenderSpecConstant> other = itemsOf(desc.specConstants, desc.specConstantsCount);
    // Compared position by position: constants (index 0, value 1), (index 1, value 2) do not match
    // the same pair listed the other way round. That only costs a shared program, never
    // correctness.
    return std::equal(constants.begin(), constants.end(), other.begin(), other.end(),
                      [](const RenderSpecConstant& a, const RenderSpecConstant& b) {
                          return a.index == b.index && a.value == b.value;
                      });
}

bool sameTargets(const RenderGraphicsPipelineDesc& a, const RenderGraphicsPipelineDesc& b) {
    if (a.renderTargetCount != b.renderTargetCount || a.depthTargetFormat != b.depthTargetFormat)
        return false;
    // The counts are already known to be equal, so one clamp bounds the reads from both
    // descriptions' fixed arrays.
    const std::uint32_t count = std::min(a.renderTargetCount, renderTargetMaxCount);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The write mask lives in the blend description but is not among the dynamic states, so it
        // stays part of the program. Blend factors and operations are deliberately not compared
        // here.
        if (a.renderTargetFormat[i] != b.renderTargetFormat[i] ||
            a.renderTargetBlend[i].renderTargetWriteMask != b.renderTargetBlend[i].renderTargetWriteMask) {
            return false;
        }
    }
    return std::tie(a.logicOpEnabled, a.logicOp) == std::tie(b.logicOpEnabled, b.logicOp);
}

} // namespace

GraphicsBoundState graphicsBoundState(const RenderGraphicsPipelineDesc& desc) {
    GraphicsBoundState state;
    state.depthTestEnable = desc.depthEnabled;
    state.depthWriteEnable = desc.depthWriteEnabled;
    state.depthCompareOp = toVkCompareOp(desc.depthFunction);
    // Clamped so that the loop stays inside the arrays; entries from targetCount onwards keep
    // their zero initial values.
    state.targetCount = std::min(desc.renderTargetCount, renderTargetMaxCount);
    for (std::uint32_t i = 0; i < state.targetCount; ++i) {
        const RenderBlendDesc& blend = desc.renderTargetBlend[i];
        // Any non-zero flag becomes exactly 1, as VkBool32 allows only VK_TRUE and VK_FALSE; a
        // flag of 2 would otherwise be passed on as 2.
        state.blendEnables[i] = blend.blendEnabled != 0;
        // The order follows the fields of VkColorBlendEquationEXT: source, destination and
        // operation for colour, then the same three for alpha. It is filled in even when blending
        // is off for the target.
        state.blendEquations[i] = {toVkBlendFactor(blend.srcBlend),      toVkBlendFactor(blend.dstBlend),
                                   toVkBlendOp(blend.blendOp),           toVkBlendFactor(blend.srcBlendAlpha),
                                   toVkBlendFactor(blend.dstBlendAlpha), toVkBlendOp(blend.blendOpAlpha)};
    }
    return state;
}

// The vectors are built from the caller's description, before the pointers in desc_ are cleared.
// The counts in desc_ keep the caller's values, so the vectors' own sizes are the ones to rely on:
// a null inputSlots with a count of 3 gives an empty vector.
GraphicsProgramDescription::GraphicsProgramDescription(const RenderGraphicsPipelineDesc& desc)
    : desc_(desc), inputSlots_(copyOf(desc.inputSlots, desc.inputSlotsCount)),
      inputElements_(copyOf(desc.inputElements, desc.inputElementsCount)),
      specConstants_(copyOf(desc.specConstants, desc.specConstantsCount)) {
    // Only the copies are read after construction.
    desc_.inputSlots = nullptr;
    desc_.inputElements = nullptr;
    desc_.specConstants = nullptr;
}

bool GraphicsProgramDescription::sharesProgramWith(const RenderGraphicsPipelineDesc& desc) const {
    const RenderGraphicsPipelineDesc& base = desc_;
    // Compares addresses, not contents: two shader objects made from identical code count as
    // different.
    const bool sameObjects =
        std::tie(base.pipelineLayout, base.vertexShader, base.geometryShader, base.pixelShader) ==
        std::tie(desc.pipelineLayout, desc.vertexShader, desc.geometryShader, desc.pixelShader);
    // These compare by value, so -0.0 equals 0.0, while a NaN among the bias values equals nothing
    // and prevents sharing even with an identical description.
    const bool sameRasterisation =
        std::tie(base.depthClipEnabled, base.depthBias, base.depthBiasClamp, base.slopeScaledDepthBias,
                 base.dynamicDepthBias, base.alphaToCoverageEnabled, base.primitiveTopology, base.cullMode,
                 base.frontFace) == std::tie(desc.depthClipEnabled, desc.depthBias, desc.depthBiasClamp,
                                             desc.slopeScaledDepthBias, desc.dynamicDepthBias,
                                             desc.alphaToCoverageEnabled, desc.primitiveTopology,
                                             desc.cullMode, desc.frontFace);
    // Stencil settings are compared even when stencil is disabled on both sides, so a difference
    // in an unused mask still leads to a separate program.
    const bool sameStencil =
        std::tie(base.stencilEnabled, base.stencilReadMask, base.stencilWriteMask, base.stencilReference) ==
            std::tie(desc.stencilEnabled, desc.stencilReadMask, desc.stencilWriteMask,
                     desc.stencilReference) &&
        tied(base.stencilFrontFace) == tied(desc.stencilFrontFace) &&
        tied(base.stencilBackFace) == tied(desc.stencilBackFace);
    // The arrays are walked last, and only when the cheaper comparisons before them have all
    // matched.
    return sameObjects && sameRasterisation && sameStencil &&
           sameMultisampling(base.multisampling, desc.multisampling) && sameTargets(base, desc) &&
           sameInputs(inputSlots_, inputElements_, desc) && sameSpecConstants(specConstants_, desc);
}

} // namespace ferrin
