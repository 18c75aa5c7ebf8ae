// The descriptor sets of the fixed passes, one class per set. Each member holds the first descriptor
// index of the range bound to the shader variable of its name; ranges with an immutable sampler are
// filled at creation. Made without a device, an object only describes its set.
#pragma once

#include "lumara/shaders/descriptor_set_base.h"

#include <cstdint>

namespace Lumara {

class ShaderLibrary;

// Input and output images of the bicubic scaling pass.
class BicubicDescriptorSet : public DescriptorSetBase {
public:
    BicubicDescriptorSet(ferrin::RenderDevice* device, const ShaderLibrary& library);

    std::uint32_t gInput;
    std::uint32_t gOutput;
    std::uint32_t gSampler;
};

// Input and output images of the box filter.
class BoxFilterDescriptorSet : public DescriptorSetBase {
public:
    explicit BoxFilterDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t gInput;
    std::uint32_t gOutput;
};

// The images the compose pass blends; binding 1 is read by no shader.
class ComposeDescriptorSet : public DescriptorSetBase {
public:
    ComposeDescriptorSet(ferrin::RenderDevice* device, const ShaderLibrary& library);

    std::uint32_t gSampler;
    std::uint32_t unused;
    std::uint32_t gDiffuse;
    std::uint32_t gDirectLight;
    std::uint32_t gIndirectLight;
    std::uint32_t gReflection;
    std::uint32_t gRefraction;
    std::uint32_t gTransparent;
};

// The change counter of framebuffer change detection.
class FbChangesCountDescriptorSet : public DescriptorSetBase {
public:
    explicit FbChangesCountDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t gOutputCount;
};

// New and current guest-memory words of framebuffer change detection, and the counter.
class FbChangesInputDescriptorSet : public DescriptorSetBase {
public:
    explicit FbChangesInputDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t gNewInput;
    std::uint32_t gCurInput;
    std::uint32_t gOutputCount;
};

// The decoded changes: colour, depth and the changed flag per pixel.
class FbChangesOutputDescriptorSet : public DescriptorSetBase {
public:
    explicit FbChangesOutputDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t gOutputChangeColor;
    std::uint32_t gOutputChangeDepth;
    std::uint32_t gOutputChangeBoolean;
};

// The change images that the change-drawing passes read.
class FbChangesDrawDescriptorSet : public DescriptorSetBase {
public:
    explicit FbChangesDrawDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t gColor;
    std::uint32_t gDepth;
    std::uint32_t gBoolean;
};

// Framebuffer reinterpretation: the colour image, the palette and the output.
class FbReinterpretDescriptorSet : public DescriptorSetBase {
public:
    explicit FbReinterpretDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t gInputColor;
    std::uint32_t gInputTLUT;
    std::uint32_t gOutput;
};

// The guest-memory words that framebuffer write-back produces.
class FbWriteBufferDescriptorSet : public DescriptorSetBase {
public:
    explicit FbWriteBufferDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t gOutput;
};

// The render target that framebuffer write-back reads.
class FbWriteTextureDescriptorSet : public DescriptorSetBase {
public:
    explicit FbWriteTextureDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t gInput;
};

// Input and output images of the texture filter.
class TextureFilterDescriptorSet : public DescriptorSetBase {
public:
    TextureFilterDescriptorSet(ferrin::RenderDevice* device, const ShaderLibrary& library);

    std::uint32_t gInput;
    std::uint32_t gOutput;
    std::uint32_t gSampler;
};

// The luminance histogram and the averaged luminance.
class HistogramAverageDescriptorSet : public DescriptorSetBase {
public:
    explicit HistogramAverageDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t LuminanceHistogram;
    std::uint32_t LuminanceOutput;
};

// The luminance histogram to clear.
class HistogramClearDescriptorSet : public DescriptorSetBase {
public:
    explicit HistogramClearDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t LuminanceHistogram;
};

// The luminance image to set.
class HistogramSetDescriptorSet : public DescriptorSetBase {
public:
    explicit HistogramSetDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t LuminanceOutput;
};

// The image whose luminance is counted and the histogram.
class LuminanceHistogramDescriptorSet : public DescriptorSetBase {
public:
    explicit LuminanceHistogramDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t HDRTexture;
    std::uint32_t LuminanceHistogram;
};

// The parameter block and images of post-processing.
class PostProcessDescriptorSet : public DescriptorSetBase {
public:
    PostProcessDescriptorSet(ferrin::RenderDevice* device, const ShaderLibrary& library);

    std::uint32_t RtParams;
    std::uint32_t gInput;
    std::uint32_t gFlow;
    std::uint32_t gLumaAvg;
    std::uint32_t gSampler;
};

// Vertex modifications and the screen positions they change.
class RSPModifyDescriptorSet : public DescriptorSetBase {
public:
    explicit RSPModifyDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t srcModifyPos;
    std::uint32_t screenPos;
};

// The vertex stage: per-vertex arrays, geometry records, transforms and the outputs.
class RSPProcessDescriptorSet : public DescriptorSetBase {
public:
    explicit RSPProcessDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t srcPos;
    std::uint32_t srcVel;
    std::uint32_t srcTc;
    std::uint32_t srcTcVel;
    std::uint32_t srcCol;
    std::uint32_t srcNorm;
    std::uint32_t srcViewProjIndices;
    std::uint32_t srcWorldIndices;
    std::uint32_t srcFogIndices;
    std::uint32_t srcLightIndices;
    std::uint32_t srcLightCounts;
    std::uint32_t srcLookAtIndices;
    std::uint32_t rspViewportVector;
    std::uint32_t rspFogVector;
    std::uint32_t rspLightVector;
    std::uint32_t rspLookAtVector;
    std::uint32_t viewProjTransforms;
    std::uint32_t worldTransforms;
    std::uint32_t dstPos;
    std::uint32_t dstTc;
    std::uint32_t dstCol;
};

// The world-space stage: per-vertex arrays, world matrices and the outputs.
class RSPWorldDescriptorSet : public DescriptorSetBase {
public:
    explicit RSPWorldDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t srcPos;
    std::uint32_t srcVel;
    std::uint32_t srcNorm;
    std::uint32_t srcIndices;
    std::uint32_t worldMats;
    std::uint32_t invTWorldMats;
    std::uint32_t prevWorldMats;
    std::uint32_t dstPos;
    std::uint32_t dstNorm;
    std::uint32_t dstVel;
};

// The target that a colour-depth copy reads.
class RenderTargetCopyDescriptorSet : public DescriptorSetBase {
public:
    explicit RenderTargetCopyDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t gInput;
};

// The texture that a copy reads.
class TextureCopyDescriptorSet : public DescriptorSetBase {
public:
    explicit TextureCopyDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t gInput;
};

// Texture memory (a one-dimensional texture of its bytes) and the decoded image.
class TextureDecodeDescriptorSet : public DescriptorSetBase {
public:
    explicit TextureDecodeDescriptorSet(ferrin::RenderDevice* device = nullptr);

    std::uint32_t TMEM;
    std::uint32_t RGBA32;
};

// The image the video-output pass shows, and its sampler.
class VideoInterfaceDescriptorSet : public DescriptorSetBase {
public:
    VideoInterfaceDescriptorSet(ferrin::RenderDevice* device, const ferrin::RenderSampler* sampler);

    std::uint32_t gInput;
    std::uint32_t gSampler;
};

} // namespace Lumara
