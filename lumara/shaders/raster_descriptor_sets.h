// The descriptor sets that the raster pipelines share with the fixed passes that run beside them:
// the common raster set, the texture arrays, the framebuffer-pair set, the vertex depth-test set and
// the smooth-normal set.
#pragma once

#include "lumara/shaders/descriptor_set_base.h"

#include <cstdint>

namespace Lumara {

class ShaderLibrary;

// Set 3 of the raster pipelines and set 1 of the vertex depth-test pass.
class FramebufferPairDescriptorSet : public DescriptorSetBase {
public:
    explicit FramebufferPairDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t FbParams;
    std::uint32_t colorInput;
    std::uint32_t gBackgroundDepth;
};

// Set 0 of the vertex depth-test passes.
class PairBufferDescriptorSet : public DescriptorSetBase {
public:
    explicit PairBufferDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t screenPos;
    std::uint32_t srcFaceIndices;
    std::uint32_t dstFaceIndices;
};

// Set 0 of the smooth-normal pass.
class DrawBufferDescriptorSet : public DescriptorSetBase {
public:
    explicit DrawBufferDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t srcWorldPos;
    std::uint32_t srcCol;
    std::uint32_t srcFaceIndices;
    std::uint32_t dstWorldNorm;
};

// Sets 1 and 2 of the raster pipelines: an array declared with 8,192 textures of which `capacity`
// descriptors are allocated. On a device the capacity never exceeds what the device lets one stage
// read from a boundless range.
class TextureArrayDescriptorSet : public DescriptorSetBase {
public:
    static constexpr std::uint32_t declaredCount = 8192;

    TextureArrayDescriptorSet(ferrin::RenderDevice* device, std::uint32_t capacity);

    // Null when the device can hold the texture arrays; else the line that says why it cannot (the
    // raster passes have no variant without them).
    static const char* unsupportedReason(const ferrin::RenderDeviceCapabilities& capabilities);

    std::uint32_t capacity;
    std::uint32_t gTextures;
    std::uint32_t gTMEM;
};

// Set 0 of the raster pipelines and of the fixed passes that share their layout. Binding 26 (the
// acceleration structure) exists only with ray tracing; the indices after it shift by one.
class RasterCommonDescriptorSet : public DescriptorSetBase {
public:
    RasterCommonDescriptorSet(ferrin::RenderDevice* device, const ShaderLibrary& library, bool raytracing);

    std::uint32_t FrParams;
    std::uint32_t instanceRDPParams;
    std::uint32_t RDPTiles;
    std::uint32_t GPUTiles;
    std::uint32_t instanceRenderIndices;
    std::uint32_t DynamicRenderParams;
    std::uint32_t gLinearWrapWrapSampler;
    std::uint32_t gLinearWrapMirrorSampler;
    std::uint32_t gLinearWrapClampSampler;
    std::uint32_t gLinearMirrorWrapSampler;
    std::uint32_t gLinearMirrorMirrorSampler;
    std::uint32_t gLinearMirrorClampSampler;
    std::uint32_t gLinearClampWrapSampler;
    std::uint32_t gLinearClampMirrorSampler;
    std::uint32_t gLinearClampClampSampler;
    std::uint32_t gNearestWrapWrapSampler;
    std::uint32_t gNearestWrapMirrorSampler;
    std::uint32_t gNearestWrapClampSampler;
    std::uint32_t gNearestMirrorWrapSampler;
    std::uint32_t gNearestMirrorMirrorSampler;
    std::uint32_t gNearestMirrorClampSampler;
    std::uint32_t gNearestClampWrapSampler;
    std::uint32_t gNearestClampMirrorSampler;
    std::uint32_t gNearestClampClampSampler;
    std::uint32_t RtParams;
    std::uint32_t gShadingPosition;
    std::uint32_t gShadingNormal;
    std::uint32_t gShadingSpecular;
    std::uint32_t gDiffuse;
    std::uint32_t gInstanceId;
    std::uint32_t gDirectLightAccum;
    std::uint32_t gIndirectLightAccum;
    std::uint32_t gReflection;
    std::uint32_t gRefraction;
    std::uint32_t gTransparent;
    std::uint32_t gFlow;
    std::uint32_t gReactiveMask;
    std::uint32_t gLockMask;
    std::uint32_t gDepth;
    std::uint32_t gFilteredDirectLight;
    std::uint32_t gFilteredIndirectLight;
};

} // namespace Lumara
