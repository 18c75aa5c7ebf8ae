/*
 * Maps the render interface's enumerations and flag sets to Vulkan values, and Vulkan's device
 * type back to the interface's. Many of the functions are a bounds-checked read of a constant
 * table whose position is the interface value; the others use a switch, a range check with a cast,
 * or a test of single bits. Nothing here reports an error: an unusable value comes back as a
 * marker, often the type's maximum enumerator, and the caller has to test for it before calling
 * the driver, as the texture view does with its view type. There is no mutable state, so the
 * functions can be called in any order.
 */
#include "ferrin/vulkan/translations.h"

namespace ferrin {

namespace {

// The entry of an enumeration value in a table indexed by it; `outside` past its end.
template <typename Vk, std::size_t N, typename Value>
constexpr Vk lookup(const std::array<Vk, N>& table, Value value, Vk outside) {
    // The conversion to an unsigned index lets one comparison cover both ends: a negative value
    // would become a huge index and fail the test below.
    const auto index = static_cast<std::size_t>(value);
    return index < N ? table[index] : outside;
}

// As in the other tables, the order is the contract: entry i answers interface value i, so a value
// inserted in the middle of the enumeration needs its entry at the same place, or the later ones
// shift without an error. The two transfer layouts appear twice, at 6 and 7 and again at 8 and 9,
// because Vulkan has a single pair for what the interface tells apart.
constexpr std::array<VkImageLayout, 11> imageLayouts = {
    VK_IMAGE_LAYOUT_UNDEFINED,
    VK_IMAGE_LAYOUT_GENERAL,
    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
    VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
    VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
    VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
    VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
    VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
};

// Slot 0 holds the same marker that lookup gives past the end, so a value of 0 is refused just
// like one outside the table. Several tables below do the same.
constexpr std::array<VkImageType, 4> imageTypes = {VK_IMAGE_TYPE_MAX_ENUM, VK_IMAGE_TYPE_1D, VK_IMAGE_TYPE_2D,
                                                   VK_IMAGE_TYPE_3D};

// There is no marker slot here: 0 is a usable value and means optimal tiling.
constexpr std::array<VkImageTiling, 2> imageTilings = {VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_TILING_LINEAR};

constexpr std::array<VkFilter, 3> filters = {VK_FILTER_MAX_ENUM, VK_FILTER_NEAREST, VK_FILTER_LINEAR};

constexpr std::array<VkSamplerMipmapMode, 3> mipmapModes = {
    VK_SAMPLER_MIPMAP_MODE_MAX_ENUM, VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_MIPMAP_MODE_LINEAR};

constexpr std::array<VkSamplerAddressMode, 6> addressModes = {
    VK_SAMPLER_ADDRESS_MODE_MAX_ENUM,        VK_SAMPLER_ADDRESS_MODE_REPEAT,
    VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
    VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER, VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE,
};

// Only the floating-point border colours are offered; Vulkan's integer variants have no entry.
constexpr std::array<VkBorderColor, 4> borderColors = {
    VK_BORDER_COLOR_MAX_ENUM, VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK, VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK,
    VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE};

constexpr std::array<VkAccelerationStructureTypeKHR, 3> accelerationStructureTypes = {
    VK_ACCELERATION_STRUCTURE_TYPE_MAX_ENUM_KHR, VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR,
    VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR};

constexpr std::array<VkPrimitiveTopology, 7> topologies = {
    VK_PRIMITIVE_TOPOLOGY_MAX_ENUM,      VK_PRIMITIVE_TOPOLOGY_POINT_LIST,
    VK_PRIMITIVE_TOPOLOGY_LINE_LIST,     VK_PRIMITIVE_TOPOLOGY_LINE_STRIP,
    VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP,
    VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN,
};

// The marker in slot 0 cannot be 0, since VK_CULL_MODE_NONE is itself 0 and a refused value would
// look like a request for no culling.
constexpr std::array<VkCullModeFlags, 4> cullModes = {VK_CULL_MODE_FLAG_BITS_MAX_ENUM, VK_CULL_MODE_NONE,
                                                      VK_CULL_MODE_FRONT_BIT, VK_CULL_MODE_BACK_BIT};

// The order differs from Vulkan's own, so a cast with an offset would not do: the destination
// colour is entry 9 here but has the value 4 in Vulkan.
constexpr std::array<VkBlendFactor, 18> blendFactors = {
    VK_BLEND_FACTOR_MAX_ENUM,
    VK_BLEND_FACTOR_ZERO,
    VK_BLEND_FACTOR_ONE,
    VK_BLEND_FACTOR_SRC_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
    VK_BLEND_FACTOR_SRC_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
    VK_BLEND_FACTOR_DST_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
    VK_BLEND_FACTOR_DST_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
    VK_BLEND_FACTOR_SRC_ALPHA_SATURATE,
    VK_BLEND_FACTOR_CONSTANT_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR,
    VK_BLEND_FACTOR_SRC1_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR,
    VK_BLEND_FACTOR_SRC1_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA,
};

constexpr std::array<VkBlendOp, 6> blendOps = {VK_BLEND_OP_MAX_ENUM, VK_BLEND_OP_ADD,
                                               VK_BLEND_OP_SUBTRACT, VK_BLEND_OP_REVERSE_SUBTRACT,
                                               VK_BLEND_OP_MIN,      VK_BLEND_OP_MAX};

// This order is not Vulkan's either: SET is entry 2 here and 15 in Vulkan.
constexpr std::array<VkLogicOp, 17> logicOps = {
    VK_LOGIC_OP_MAX_ENUM,      VK_LOGIC_OP_CLEAR,       VK_LOGIC_OP_SET,          VK_LOGIC_OP_COPY,
    VK_LOGIC_OP_COPY_INVERTED, VK_LOGIC_OP_NO_OP,       VK_LOGIC_OP_INVERT,       VK_LOGIC_OP_AND,
    VK_LOGIC_OP_NAND,          VK_LOGIC_OP_OR,          VK_LOGIC_OP_NOR,          VK_LOGIC_OP_XOR,
    VK_LOGIC_OP_EQUIVALENT,    VK_LOGIC_OP_AND_REVERSE, VK_LOGIC_OP_AND_INVERTED, VK_LOGIC_OP_OR_REVERSE,
    VK_LOGIC_OP_OR_INVERTED,
};

// After the marker the entries follow Vulkan's numbering, moved up by one: KEEP is 1 here and 0 in
// Vulkan.
constexpr std::array<VkStencilOp, 9> stencilOps = {
    VK_STENCIL_OP_MAX_ENUM,
    VK_STENCIL_OP_KEEP,
    VK_STENCIL_OP_ZERO,
    VK_STENCIL_OP_REPLACE,
    VK_STENCIL_OP_INCREMENT_AND_CLAMP,
    VK_STENCIL_OP_DECREMENT_AND_CLAMP,
    VK_STENCIL_OP_INVERT,
    VK_STENCIL_OP_INCREMENT_AND_WRAP,
    VK_STENCIL_OP_DECREMENT_AND_WRAP,
};

constexpr std::array<VkVertexInputRate, 3> inputRates = {
    VK_VERTEX_INPUT_RATE_MAX_ENUM, VK_VERTEX_INPUT_RATE_VERTEX, VK_VERTEX_INPUT_RATE_INSTANCE};

// Slot 0 is an empty stage mask rather than a maximum enumerator, matching what toVkShaderStage
// gives past the end, so callers have one value to test for.
constexpr std::array<VkShaderStageFlagBits, 7> raytracingShaderStages = {
    VkShaderStageFlagBits(0),         VK_SHADER_STAGE_RAYGEN_BIT_KHR,
    VK_SHADER_STAGE_MISS_BIT_KHR,     VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR,
    VK_SHADER_STAGE_ANY_HIT_BIT_KHR,  VK_SHADER_STAGE_INTERSECTION_BIT_KHR,
    VK_SHADER_STAGE_CALLABLE_BIT_KHR,
};

// Entries 7 to 10 are all storage buffers: Vulkan has one descriptor type for these four interface
// types, so the translation cannot be reversed.
constexpr std::array<VkDescriptorType, 12> descriptorTypes = {
    VK_DESCRIPTOR_TYPE_MAX_ENUM,
    VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
    VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
    VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER,
    VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
    VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
    VK_DESCRIPTOR_TYPE_SAMPLER,
    VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
    VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
    VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
    VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
    VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR,
};

} // namespace

// Goes from Vulkan to the interface, unlike the rest of the file. A type that a driver reports and
// the switch does not list falls to UNKNOWN.
RenderDeviceType toRenderDeviceType(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return RenderDeviceType::INTEGRATED;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return RenderDeviceType::DISCRETE;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return RenderDeviceType::VIRTUAL;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return RenderDeviceType::CPU;
    default:
        return RenderDeviceType::UNKNOWN;
    }
}

VkImageLayout toVkImageLayout(RenderTextureLayout layout) {
    return lookup(imageLayouts, layout, VK_IMAGE_LAYOUT_UNDEFINED);
}

// Decided by the texture's flags, not by a format. The result is always exactly one aspect, so for
// a depth-stencil image the stencil part is not selected.
VkImageAspectFlags toVkImageAspect(std::uint32_t textureFlags) {
    return (textureFlags & RenderTextureFlag::DEPTH_TARGET) ? VK_IMAGE_ASPECT_DEPTH_BIT
                                                            : VK_IMAGE_ASPECT_COLOR_BIT;
}

// The count passed in should be the number of layers really covered, not an all-ones default,
// because it decides between the plain and the array type.
VkImageViewType toVkImageViewType(RenderTextureViewDimension dimension, std::uint32_t layerCount) {
    const auto layers = static_cast<std::uint16_t>(layerCount);
    switch (dimension) {
    case RenderTextureViewDimension::TEXTURE_1D:
        return layers >= 2 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
    case RenderTextureViewDimension::TEXTURE_2D:
        return layers >= 2 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    case RenderTextureViewDimension::TEXTURE_3D:
        // The layer count plays no part for 3D views.
        return VK_IMAGE_VIEW_TYPE_3D;
    case RenderTextureViewDimension::TEXTURE_CUBE:
        // A cube has six faces, so 6 layers make one cube and 12 make a cube array.
        return layers >= 7 ? VK_IMAGE_VIEW_TYPE_CUBE_ARRAY : VK_IMAGE_VIEW_TYPE_CUBE;
    default:
        return VK_IMAGE_VIEW_TYPE_MAX_ENUM;
    }
}

VkImageType toVkImageType(RenderTextureDimension dimension) {
    return lookup(imageTypes, dimension, VK_IMAGE_TYPE_MAX_ENUM);
}

VkImageTiling toVkImageTiling(RenderTextureArrangement arrangement) {
    return lookup(imageTilings, arrangement, VK_IMAGE_TILING_MAX_ENUM);
}

// A swizzle is never refused: 0 or 7, for example, gives identity, which leaves the channel as it
// is. View creation therefore has no marker to check among its components.
VkComponentSwizzle toVkComponentSwizzle(RenderSwizzle swizzle) {
    // ZERO to A are 1 to 6 in both enumerations.
    const auto value = static_cast<std::uint32_t>(swizzle);
    return value >= 1 && value <= 6 ? static_cast<VkComponentSwizzle>(value) : VK_COMPONENT_SWIZZLE_IDENTITY;
}

VkCompareOp toVkCompareOp(RenderComparisonFunction function) {
    // NEVER to ALWAYS are 1 to 8 here and 0 to 7 in Vulkan, in the same order.
    const auto value = static_cast<std::uint32_t>(function);
    // The lower bound matters as much as the upper one: 0 minus 1 would wrap around. In range, 1
    // becomes 0 (NEVER) and 8 becomes 7 (ALWAYS).
    return value >= 1 && value <= 8 ? static_cast<VkCompareOp>(value - 1) : VK_COMPARE_OP_MAX_ENUM;
}

VkFilter toVkFilter(RenderFilter filter) {
    return lookup(filters, filter, VK_FILTER_MAX_ENUM);
}

VkSamplerMipmapMode toVkSamplerMipmapMode(RenderMipmapMode mode) {
    return lookup(mipmapModes, mode, VK_SAMPLER_MIPMAP_MODE_MAX_ENUM);
}

VkSamplerAddressMode toVkSamplerAddressMode(RenderTextureAddressMode mode) {
    return lookup(addressModes, mode, VK_SAMPLER_ADDRESS_MODE_MAX_ENUM);
}

VkBorderColor toVkBorderColor(RenderBorderColor color) {
    return lookup(borderColors, color, VK_BORDER_COLOR_MAX_ENUM);
}

VkAccelerationStructureTypeKHR toVkAccelerationStructureType(RenderAccelerationStructureType type) {
    return lookup(accelerationStructureTypes, type, VK_ACCELERATION_STRUCTURE_TYPE_MAX_ENUM_KHR);
}

VkPrimitiveTopology toVkPrimitiveTopology(RenderPrimitiveTopology topology) {
    return lookup(topologies, topology, VK_PRIMITIVE_TOPOLOGY_MAX_ENUM);
}

VkCullModeFlags toVkCullMode(RenderCullMode mode) {
    // The cast is needed for template deduction: the table holds VkCullModeFlags, an integer type,
    // while the enumerator has an enumeration type, and lookup needs one type for both.
    return lookup(cullModes, mode, VkCullModeFlags(VK_CULL_MODE_FLAG_BITS_MAX_ENUM));
}

// Has no marker, so a bad value cannot be detected by the caller.
VkFrontFace toVkFrontFace(RenderFrontFace face) {
    return face == RenderFrontFace::COUNTER_CLOCKWISE ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                      : VK_FRONT_FACE_CLOCKWISE;
}

VkBlendFactor toVkBlendFactor(RenderBlend blend) {
    return lookup(blendFactors, blend, VK_BLEND_FACTOR_MAX_ENUM);
}

VkBlendOp toVkBlendOp(RenderBlendOperation operation) {
    return lookup(blendOps, operation, VK_BLEND_OP_MAX_ENUM);
}

VkLogicOp toVkLogicOp(RenderLogicOperation operation) {
    return lookup(logicOps, operation, VK_LOGIC_OP_MAX_ENUM);
}

VkStencilOp toVkStencilOp(RenderStencilOp operation) {
    return lookup(stencilOps, operation, VK_STENCIL_OP_MAX_ENUM);
}

VkVertexInputRate toVkVertexInputRate(RenderInputSlotClassification classification) {
    return lookup(inputRates, classification, VK_VERTEX_INPUT_RATE_MAX_ENUM);
}

VkShaderStageFlags toVkShaderStageFlags(std::uint32_t stageFlags) {
    struct Pair {
        std::uint32_t flag;
        VkShaderStageFlagBits stage;
    };
    // Pairs each flag with its stage by name, so the two sets of bits need not have the same
    // positions. A flag added to the interface has no effect until it gets a row here.
    constexpr Pair pairs[] = {
        {RenderShaderStageFlag::VERTEX, VK_SHADER_STAGE_VERTEX_BIT},
        {RenderShaderStageFlag::GEOMETRY, VK_SHADER_STAGE_GEOMETRY_BIT},
        {RenderShaderStageFlag::PIXEL, VK_SHADER_STAGE_FRAGMENT_BIT},
        {RenderShaderStageFlag::COMPUTE, VK_SHADER_STAGE_COMPUTE_BIT},
        {RenderShaderStageFlag::RAYGEN, VK_SHADER_STAGE_RAYGEN_BIT_KHR},
        {RenderShaderStageFlag::ANY_HIT, VK_SHADER_STAGE_ANY_HIT_BIT_KHR},
        {RenderShaderStageFlag::CLOSEST_HIT, VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR},
        {RenderShaderStageFlag::MISS, VK_SHADER_STAGE_MISS_BIT_KHR},
        {RenderShaderStageFlag::CALLABLE, VK_SHADER_STAGE_CALLABLE_BIT_KHR},
    };
    // Stages accumulate: VERTEX and PIXEL together give 0x1 | 0x10 = 0x11, and an empty set gives
    // 0.
    VkShaderStageFlags stages = 0;
    for (const Pair& pair : pairs) {
        if (stageFlags & pair.flag) stages |= pair.stage;
    }
    return stages;
}

VkShaderStageFlagBits toVkShaderStage(RenderRaytracingShaderType type) {
    return lookup(raytracingShaderStages, type, VkShaderStageFlagBits(0));
}

VkDescriptorType toVkDescriptorType(RenderDescriptorRangeType type) {
    return lookup(descriptorTypes, type, VK_DESCRIPTOR_TYPE_MAX_ENUM);
}

// Each flag adds its stages independently, so a combined set yields the union. An empty set yields
// 0, with no stage put in its place.
VkPipelineStageFlags toVkPipelineStages(std::uint32_t barrierStages, bool geometryShader, bool raytracing) {
    VkPipelineStageFlags stages = 0;
    if (barrierStages & RenderBarrierStage::GRAPHICS) {
        stages |= VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT |
                  VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                  VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                  VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        // Vulkan does not allow a barrier to name the geometry stage unless the geometry shader
        // feature is enabled, hence the flag from the caller.
        if (geometryShader) stages |= VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT;
    }
    if (barrierStages & RenderBarrierStage::COMPUTE) {
        stages |= VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
        // The same holds for these stages, which come from the ray-tracing extensions. Structure
        // builds count as compute work, so a COMPUTE barrier also orders them against the shaders
        // that trace rays.
        if (raytracing) {
            stages |= VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR |
                      VK_PIPELINE_STAGE_ACCELERATION_STRUCTURE_BUILD_BIT_KHR;
        }
    }
    // The host stage is included so that a COPY barrier also covers memory the CPU reads or
    // writes, such as upload and readback buffers.
    if (barrierStages & RenderBarrierStage::COPY)
        stages |= VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;
    return stages;
}

VkBuildAccelerationStructureFlagsKHR toVkBuildAccelerationStructureFlags(bool preferFastBuild,
                                                                         bool preferFastTrace) {
    // Tested first, so fast trace wins when both are requested; with neither, the result is 0 and
    // the driver gets no preference.
    if (preferFastTrace) return VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR;
    if (preferFastBuild) return VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR;
    return 0;
}

} // namespace ferrin
