// The description records that the create operations take. Pointer fields refer to caller-owned
// arrays that need to live only for the duration of the call.
#pragma once

#include "ferrin/render_enums.h"
#include "ferrin/render_flags.h"
#include "ferrin/render_format.h"
#include "ferrin/render_forward.h"
#include "ferrin/render_records.h"
#include "ferrin/render_window.h"

#include <cfloat>
#include <cstdint>

namespace ferrin {

struct RenderBufferDesc {
    std::uint64_t size = 0;
    RenderHeapType heapType = RenderHeapType::DEFAULT;
    std::uint32_t flags = RenderBufferFlag::NONE; // RenderBufferFlag set
    bool committed = false; // a memory allocation of its own instead of a sub-allocation
};

struct RenderTextureDesc {
    RenderTextureDimension dimension = RenderTextureDimension::UNKNOWN;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 1; // 3D textures
    std::uint32_t mipLevels = 1;
    std::uint32_t arraySize = 1;
    RenderMultisampling multisampling;
    RenderFormat format = RenderFormat::UNKNOWN;
    RenderTextureArrangement textureArrangement = RenderTextureArrangement::UNKNOWN;
    const RenderClearValue* optimizedClearValue = nullptr;
    std::uint32_t flags = RenderTextureFlag::NONE; // RenderTextureFlag set
    bool committed = false;
};

// The counts are clamped to what the texture has left after mipSlice and arrayIndex, so the
// all-ones defaults reach to its last level and layer.
struct RenderTextureViewDesc {
    RenderFormat format = RenderFormat::UNKNOWN;
    RenderTextureViewDimension dimension = RenderTextureViewDimension::UNKNOWN;
    std::uint32_t mipLevels = UINT32_MAX;
    std::uint32_t mipSlice = 0;
    std::uint32_t arraySize = UINT32_MAX;
    std::uint32_t arrayIndex = 0;
    RenderComponentMapping componentMapping;
};

struct RenderSamplerDesc {
    RenderFilter minFilter = RenderFilter::LINEAR;
    RenderFilter magFilter = RenderFilter::LINEAR;
    RenderMipmapMode mipmapMode = RenderMipmapMode::LINEAR;
    RenderTextureAddressMode addressU = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressV = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressW = RenderTextureAddressMode::WRAP;
    float mipLODBias = 0.0f;
    std::uint32_t maxAnisotropy = 16;
    bool anisotropyEnabled = false;
    RenderComparisonFunction comparisonFunc = RenderComparisonFunction::LESS_EQUAL;
    bool comparisonEnabled = false;
    RenderBorderColor borderColor = RenderBorderColor::OPAQUE_BLACK;
    float minLOD = 0.0f;
    float maxLOD = FLT_MAX;
    std::uint32_t shaderVisibility = 0; // read only by the Direct3D 12 back end, for immutable samplers
};

struct RenderDescriptorRange {
    RenderDescriptorRangeType type = RenderDescriptorRangeType::UNKNOWN;
    std::uint32_t count = 0;
    std::uint32_t binding = 0;                              // first binding or register
    RenderFormat format = RenderFormat::UNKNOWN;            // formatted ranges
    const RenderSampler* const* immutableSampler = nullptr; // `count` samplers, or null
};

struct RenderDescriptorSetDesc {
    const RenderDescriptorRange* descriptorRanges = nullptr;
    std::uint32_t descriptorRangesCount = 0;
    bool lastRangeIsBoundless = false; // the last range is a variable-size array
    // Descriptors to allocate for that array: the Vulkan back end counts 0 as 1, the Direct3D 12
    // back end allocates none for 0.
    std::uint32_t boundlessRangeSize = 0;
};

struct RenderPushConstantRange {
    std::uint32_t binding = 0;
    std::uint32_t set = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t stageFlags = RenderShaderStageFlag::NONE; // RenderShaderStageFlag set
};

struct RenderRootDescriptorDesc {
    std::uint32_t shaderRegister = 0;
    std::uint32_t registerSpace = 0;
    RenderRootDescriptorType type = RenderRootDescriptorType::UNKNOWN;
};

// The last four fields are read only by the Direct3D 12 back end.
struct RenderPipelineLayoutDesc {
    const RenderPushConstantRange* pushConstantRanges = nullptr;
    std::uint32_t pushConstantRangesCount = 0;
    const RenderDescriptorSetDesc* descriptorSetDescs = nullptr;
    std::uint32_t descriptorSetDescsCount = 0;
    const RenderRootDescriptorDesc* rootDescriptorDescs = nullptr;
    std::uint32_t rootDescriptorDescsCount = 0;
    bool isLocal = false; // a local root signature for ray-tracing shader records
    bool allowInputLayout = false;
};

struct RenderComputePipelineDesc {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* computeShader = nullptr;
    const RenderSpecConstant* specConstants = nullptr;
    std::uint32_t specConstantsCount = 0;
};

struct RenderStencilOpDesc {
    RenderStencilOp passOp = RenderStencilOp::KEEP;
    RenderStencilOp failOp = RenderStencilOp::KEEP;
    RenderStencilOp depthFailOp = RenderStencilOp::KEEP;
    RenderComparisonFunction compareFunction = RenderComparisonFunction::ALWAYS;
};

struct RenderBlendDesc {
    std::uint32_t blendEnabled = 0; // a bool
    RenderBlend srcBlend = RenderBlend::ONE;
    RenderBlend dstBlend = RenderBlend::ZERO;
    RenderBlendOperation blendOp = RenderBlendOperation::ADD;
    RenderBlend srcBlendAlpha = RenderBlend::ONE;
    RenderBlend dstBlendAlpha = RenderBlend::ZERO;
    RenderBlendOperation blendOpAlpha = RenderBlendOperation::ADD;
    std::uint32_t renderTargetWriteMask = 0xF; // bits 1 R, 2 G, 4 B, 8 A

    // The source over the destination by the source's alpha, the alpha as coverage accumulated.
    static constexpr RenderBlendDesc AlphaBlend() {
        RenderBlendDesc blend;
        blend.blendEnabled = 1;
        blend.srcBlend = RenderBlend::SRC_ALPHA;
        blend.dstBlend = RenderBlend::INV_SRC_ALPHA;
        blend.dstBlendAlpha = RenderBlend::INV_SRC_ALPHA;
        return blend;
    }
};

inline constexpr std::uint32_t renderTargetMaxCount = 8;

struct RenderGraphicsPipelineDesc {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* vertexShader = nullptr;
    const RenderShader* geometryShader = nullptr;
    const RenderShader* pixelShader = nullptr;
    RenderComparisonFunction depthFunction = RenderComparisonFunction::LESS;
    bool depthClipEnabled = false;
    std::int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool dynamicDepthBias = false; // depth bias is set per command list (setDepthBias)
    bool depthEnabled = false;
    bool depthWriteEnabled = false;
    bool stencilEnabled = false;
    std::uint32_t stencilReadMask = 0xFF;
    std::uint32_t stencilWriteMask = 0xFF;
    std::uint32_t stencilReference = 0;
    RenderStencilOpDesc stencilFrontFace;
    RenderStencilOpDesc stencilBackFace;
    RenderMultisampling multisampling;
    bool alphaToCoverageEnabled = false;
    RenderPrimitiveTopology primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    RenderCullMode cullMode = RenderCullMode::NONE;
    RenderFrontFace frontFace = RenderFrontFace::CLOCKWISE;
    RenderFormat renderTargetFormat[renderTargetMaxCount] = {};
    RenderBlendDesc renderTargetBlend[renderTargetMaxCount] = {};
    std::uint32_t renderTargetCount = 0;
    bool logicOpEnabled = false;
    RenderLogicOperation logicOp = RenderLogicOperation::NOOP;
    RenderFormat depthTargetFormat = RenderFormat::UNKNOWN;
    const RenderInputSlot* inputSlots = nullptr;
    std::uint32_t inputSlotsCount = 0;
    const RenderInputElement* inputElements = nullptr;
    std::uint32_t inputElementsCount = 0;
    const RenderSpecConstant* specConstants = nullptr;
    std::uint32_t specConstantsCount = 0;
    // Other pipelines may name this one as their base.
    bool allowDerivatives = false;
    // A pipeline made with allowDerivatives from this same description but for the depth test, depth
    // writes, depth function and the render targets' blending. Where the device can set those when a
    // pipeline is bound, the two share one compiled program; otherwise this one is compiled alone.
    const RenderPipeline* basePipeline = nullptr;
};

// One shader of a ray-tracing library; exportName null means the import name is exported.
struct RenderRaytracingPipelineLibrarySymbol {
    const char* importName = nullptr;
    RenderRaytracingShaderType type = RenderRaytracingShaderType::UNKNOWN;
    const char* exportName = nullptr;
    const RenderSpecConstant* specConstants = nullptr;
    std::uint32_t specConstantsCount = 0;
};

struct RenderRaytracingPipelineLibrary {
    const RenderShader* shader = nullptr;
    const RenderRaytracingPipelineLibrarySymbol* symbols = nullptr;
    std::uint32_t symbolsCount = 0;
};

// Symbol names are null when absent.
struct RenderRaytracingPipelineHitGroup {
    const char* name = nullptr;
    const char* closestHitName = nullptr;
    const char* anyHitName = nullptr;
    const char* intersectionName = nullptr;
};

struct RenderRaytracingPipelineDesc {
    const RenderRaytracingPipelineLibrary* libraries = nullptr;
    std::uint32_t librariesCount = 0;
    const RenderRaytracingPipelineHitGroup* hitGroups = nullptr;
    std::uint32_t hitGroupsCount = 0;
    const RenderPipelineLayout* pipelineLayout = nullptr;
    std::uint32_t maxPayloadSize = 0;   // read by the Direct3D 12 back end
    std::uint32_t maxAttributeSize = 8; // read by the Direct3D 12 back end
    std::uint32_t maxRecursionDepth = 1;
    bool stateUpdateEnabled = false; // read by the Direct3D 12 back end
};

// A non-null view replaces the texture of the same index (or the depth texture).
struct RenderFramebufferDesc {
    const RenderTexture* const* colorAttachments = nullptr;
    const RenderTextureView* const* colorAttachmentViews = nullptr;
    std::uint32_t colorAttachmentsCount = 0;
    const RenderTexture* depthAttachment = nullptr;
    const RenderTextureView* depthAttachmentView = nullptr;
    bool depthAttachmentReadOnly = false;
};

struct RenderSwapChainDesc {
    RenderWindow renderWindow;
    RenderFormat format = RenderFormat::UNKNOWN;
    std::uint32_t textureCount = 2;
    // Presents carry increasing present ids so that wait can block on them (Vulkan only).
    bool presentWaitEnabled = false;
    std::uint32_t maxFrameLatency = 1;
};

struct RenderPoolDesc {
    RenderHeapType heapType = RenderHeapType::DEFAULT;
    std::uint32_t minBlockCount = 0;
    std::uint32_t maxBlockCount = 0; // 0: no limit
    bool useLinearAlgorithm = false;
    bool allowOnlyBuffers = false; // read only by the Direct3D 12 back end
};

struct RenderAccelerationStructureDesc {
    RenderAccelerationStructureType type = RenderAccelerationStructureType::UNKNOWN;
    RenderBufferReference buffer; // where the structure lives
    std::uint64_t size = 0;
};

} // namespace ferrin
