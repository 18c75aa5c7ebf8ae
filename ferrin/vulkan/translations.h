// Translation of the render interface's enumerations to Vulkan values, shared by every file of the
// back end.
#pragma once

#include "ferrin/render_enums.h"
#include "ferrin/render_flags.h"
#include "ferrin/render_format.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <array>
#include <cstdint>

namespace ferrin {

// Indexed by RenderFormat. Typeless formats take their float or UNORM sibling.
inline constexpr std::array<VkFormat, renderFormatCount> vkFormatTable = {
    VK_FORMAT_UNDEFINED,
    VK_FORMAT_R32G32B32A32_SFLOAT,
    VK_FORMAT_R32G32B32A32_SFLOAT,
    VK_FORMAT_R32G32B32A32_UINT,
    VK_FORMAT_R32G32B32A32_SINT,
    VK_FORMAT_R32G32B32_SFLOAT,
    VK_FORMAT_R32G32B32_SFLOAT,
    VK_FORMAT_R32G32B32_UINT,
    VK_FORMAT_R32G32B32_SINT,
    VK_FORMAT_R16G16B16A16_SFLOAT,
    VK_FORMAT_R16G16B16A16_SFLOAT,
    VK_FORMAT_R16G16B16A16_UNORM,
    VK_FORMAT_R16G16B16A16_UINT,
    VK_FORMAT_R16G16B16A16_SNORM,
    VK_FORMAT_R16G16B16A16_SINT,
    VK_FORMAT_R32G32_SFLOAT,
    VK_FORMAT_R32G32_SFLOAT,
    VK_FORMAT_R32G32_UINT,
    VK_FORMAT_R32G32_SINT,
    VK_FORMAT_R8G8B8A8_UNORM,
    VK_FORMAT_R8G8B8A8_UNORM,
    VK_FORMAT_R8G8B8A8_UINT,
    VK_FORMAT_R8G8B8A8_SNORM,
    VK_FORMAT_R8G8B8A8_SINT,
    VK_FORMAT_B8G8R8A8_UNORM,
    VK_FORMAT_R16G16_SFLOAT,
    VK_FORMAT_R16G16_SFLOAT,
    VK_FORMAT_R16G16_UNORM,
    VK_FORMAT_R16G16_UINT,
    VK_FORMAT_R16G16_SNORM,
    VK_FORMAT_R16G16_SINT,
    VK_FORMAT_R32_SFLOAT,
    VK_FORMAT_D32_SFLOAT,
    VK_FORMAT_D32_SFLOAT_S8_UINT,
    VK_FORMAT_R32_SFLOAT,
    VK_FORMAT_R32_UINT,
    VK_FORMAT_R32_SINT,
    VK_FORMAT_R8G8_UNORM,
    VK_FORMAT_R8G8_UNORM,
    VK_FORMAT_R8G8_UINT,
    VK_FORMAT_R8G8_SNORM,
    VK_FORMAT_R8G8_SINT,
    VK_FORMAT_R16_SFLOAT,
    VK_FORMAT_R16_SFLOAT,
    VK_FORMAT_D16_UNORM,
    VK_FORMAT_R16_UNORM,
    VK_FORMAT_R16_UINT,
    VK_FORMAT_R16_SNORM,
    VK_FORMAT_R16_SINT,
    VK_FORMAT_R8_UNORM,
    VK_FORMAT_R8_UNORM,
    VK_FORMAT_R8_UINT,
    VK_FORMAT_R8_SNORM,
    VK_FORMAT_R8_SINT,
    VK_FORMAT_BC1_RGBA_UNORM_BLOCK,
    VK_FORMAT_BC1_RGBA_UNORM_BLOCK,
    VK_FORMAT_BC1_RGBA_SRGB_BLOCK,
    VK_FORMAT_BC2_UNORM_BLOCK,
    VK_FORMAT_BC2_UNORM_BLOCK,
    VK_FORMAT_BC2_SRGB_BLOCK,
    VK_FORMAT_BC3_UNORM_BLOCK,
    VK_FORMAT_BC3_UNORM_BLOCK,
    VK_FORMAT_BC3_SRGB_BLOCK,
    VK_FORMAT_BC4_UNORM_BLOCK,
    VK_FORMAT_BC4_UNORM_BLOCK,
    VK_FORMAT_BC4_SNORM_BLOCK,
    VK_FORMAT_BC5_UNORM_BLOCK,
    VK_FORMAT_BC5_UNORM_BLOCK,
    VK_FORMAT_BC5_SNORM_BLOCK,
    VK_FORMAT_BC6H_UFLOAT_BLOCK,
    VK_FORMAT_BC6H_UFLOAT_BLOCK,
    VK_FORMAT_BC6H_SFLOAT_BLOCK,
    VK_FORMAT_BC7_UNORM_BLOCK,
    VK_FORMAT_BC7_UNORM_BLOCK,
    VK_FORMAT_BC7_SRGB_BLOCK,
};

// VK_FORMAT_UNDEFINED for UNKNOWN and for every value outside the table.
constexpr VkFormat toVkFormat(RenderFormat format) {
    const auto value = static_cast<std::uint32_t>(format);
    return value < vkFormatTable.size() ? vkFormatTable[value] : VK_FORMAT_UNDEFINED;
}

// The device type as the interface names it; UNKNOWN for OTHER and for values outside the table.
RenderDeviceType toRenderDeviceType(VkPhysicalDeviceType type);

// Every function below answers the Vulkan type's maximum enumerator (VK_FORMAT_UNDEFINED for
// formats) for a value outside its table, unless it says otherwise. Creation code refuses such a
// value before it reaches the driver.

// UNKNOWN and every value outside the table give VK_IMAGE_LAYOUT_UNDEFINED.
VkImageLayout toVkImageLayout(RenderTextureLayout layout);

// The depth aspect for a DEPTH_TARGET (a depth-stencil format too), the colour aspect otherwise.
VkImageAspectFlags toVkImageAspect(std::uint32_t textureFlags);

// 1D and 2D views of 2 or more layers are arrays; cube views of 7 or more layers are cube arrays.
// The layer count is taken as an unsigned 16-bit number.
VkImageViewType toVkImageViewType(RenderTextureViewDimension dimension, std::uint32_t layerCount);

VkImageType toVkImageType(RenderTextureDimension dimension);
VkImageTiling toVkImageTiling(RenderTextureArrangement arrangement);
// IDENTITY and every value outside the table give VK_COMPONENT_SWIZZLE_IDENTITY.
VkComponentSwizzle toVkComponentSwizzle(RenderSwizzle swizzle);
VkCompareOp toVkCompareOp(RenderComparisonFunction function);
VkFilter toVkFilter(RenderFilter filter);
VkSamplerMipmapMode toVkSamplerMipmapMode(RenderMipmapMode mode);
VkSamplerAddressMode toVkSamplerAddressMode(RenderTextureAddressMode mode);
VkBorderColor toVkBorderColor(RenderBorderColor color);
VkAccelerationStructureTypeKHR toVkAccelerationStructureType(RenderAccelerationStructureType type);

VkPrimitiveTopology toVkPrimitiveTopology(RenderPrimitiveTopology topology);
// VK_CULL_MODE_FLAG_BITS_MAX_ENUM outside the table.
VkCullModeFlags toVkCullMode(RenderCullMode mode);
// Every value but COUNTER_CLOCKWISE is clockwise.
VkFrontFace toVkFrontFace(RenderFrontFace face);
VkBlendFactor toVkBlendFactor(RenderBlend blend);
VkBlendOp toVkBlendOp(RenderBlendOperation operation);
VkLogicOp toVkLogicOp(RenderLogicOperation operation);
VkStencilOp toVkStencilOp(RenderStencilOp operation);
VkVertexInputRate toVkVertexInputRate(RenderInputSlotClassification classification);

// A RenderShaderStageFlag set, bit by bit; bits outside the set are dropped.
VkShaderStageFlags toVkShaderStageFlags(std::uint32_t stageFlags);
// The stage of a ray-tracing symbol; no bit (0) outside the table.
VkShaderStageFlagBits toVkShaderStage(RenderRaytracingShaderType type);
VkDescriptorType toVkDescriptorType(RenderDescriptorRangeType type);

// The pipeline stages of a RenderBarrierStage set: GRAPHICS is the vertex-to-output pipeline (with the
// geometry stage when the device has geometry shaders), COMPUTE is compute work (with ray tracing and
// acceleration-structure builds when the device has ray tracing), COPY is transfers and host access.
VkPipelineStageFlags toVkPipelineStages(std::uint32_t barrierStages, bool geometryShader, bool raytracing);

// Vulkan forbids asking for both; a fast trace is what a structure is for.
VkBuildAccelerationStructureFlagsKHR toVkBuildAccelerationStructureFlags(bool preferFastBuild,
                                                                         bool preferFastTrace);

} // namespace ferrin
