// Every fixed GPU pass of the renderer: the compute and graphics pipelines built from the shader
// programs compiled into the program, with their pipeline layouts, and the two sampler sets the passes
// use. Created once at setup; the multisampled passes are rebuilt when the antialiasing changes.
// Others only read the records.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_interface.h"
#include "ferrin/render_pipeline.h"
#include "lumara/shaders/multisampling.h"
#include "lumara/shaders/sampler_set.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace Lumara {

class DescriptorSetBase;

// One pass: both empty until it is created.
struct FixedPipeline {
    std::unique_ptr<ferrin::RenderPipeline> pipeline;
    std::unique_ptr<ferrin::RenderPipelineLayout> pipelineLayout;
};

// A program in its two forms; a form this build cannot carry is null with size 0.
struct ShaderBinary {
    const void* dxil = nullptr;
    std::uint64_t dxilSize = 0;
    const void* spirv = nullptr;
    std::uint64_t spirvSize = 0;
};

class ShaderLibrary {
public:
    ShaderLibrary(bool usesHDR, bool usesHardwareResolve);

    // The sampler sets, then every pass that does not depend on multisampling. Call once.
    void setupCommonShaders(ferrin::RenderInterface& renderInterface, ferrin::RenderDevice& device);
    // (Re)creates the passes that take the multisampling description; the three multisampled-only
    // copies only for 2, 4 or 8 samples. Call after setupCommonShaders and whenever the description
    // changes, with no recorded work still using the old records.
    void setupMultisamplingShaders(ferrin::RenderInterface& renderInterface, ferrin::RenderDevice& device,
                                   const Multisampling& multisampling);

    // The colour format of the fixed passes' targets.
    ferrin::RenderFormat colorFormat() const;

    SamplerSet linearSamplers;
    SamplerSet nearestSamplers;
    bool usesHDR;
    bool usesHardwareResolve;
    FixedPipeline bicubicScaling;
    FixedPipeline boxFilter;
    FixedPipeline compose;
    FixedPipeline bufferVisualization;
    FixedPipeline fbChangesClear;
    FixedPipeline fbChangesDrawColor;
    FixedPipeline fbChangesDrawDepth;
    FixedPipeline fbChangesCompare;
    FixedPipeline fbChangesNew;
    FixedPipeline fbReinterpret;
    FixedPipeline fbWriteColor;
    FixedPipeline fbWriteDepth;
    FixedPipeline fbWriteDepthMS;
    FixedPipeline textureFilter;
    FixedPipeline histogramAverage;
    FixedPipeline histogramClear;
    FixedPipeline histogramSet;
    FixedPipeline idle;
    FixedPipeline luminanceHistogram;
    FixedPipeline postProcess;
    FixedPipeline rspModify;
    FixedPipeline rspProcess;
    FixedPipeline rspSmoothNormal;
    FixedPipeline rspVertexTestZ;
    FixedPipeline rspVertexTestZMS;
    FixedPipeline rspWorld;
    FixedPipeline rtCopyColorToDepth;
    FixedPipeline rtCopyDepthToColor;
    FixedPipeline rtCopyColorToDepthMS;
    FixedPipeline rtCopyDepthToColorMS;
    FixedPipeline textureDecode;
    FixedPipeline textureCopy;
    FixedPipeline textureCopyMS;
    FixedPipeline videoInterfaceLinear;
    FixedPipeline videoInterfaceNearest;
    FixedPipeline videoInterfacePixelScaling;
    // Whole texels over whole pixels, whatever the filtering: with the nearest set's edge-clamping
    // sampler, since it samples only texel centres inside the image.
    FixedPipeline videoInterfaceWholeTexels;

private:
    // What a graphics pass draws into, beyond the shared defaults.
    struct Target {
        ferrin::RenderFormat color = ferrin::RenderFormat::UNKNOWN;
        ferrin::RenderFormat depth = ferrin::RenderFormat::UNKNOWN; // with depth test and writes, "always"
        bool alphaBlend = false;
        ferrin::RenderMultisampling multisampling;
    };

    std::unique_ptr<ferrin::RenderShader> createShader(ferrin::RenderDevice& device, const ShaderBinary& binary,
                                                       const char* entryPoint) const;
    std::unique_ptr<ferrin::RenderPipelineLayout>
    createLayout(ferrin::RenderDevice& device, std::initializer_list<const DescriptorSetBase*> sets,
                 std::uint32_t pushConstantSize, std::uint32_t pushConstantStage) const;
    void buildCompute(ferrin::RenderDevice& device, FixedPipeline& record,
                      std::initializer_list<const DescriptorSetBase*> sets, std::uint32_t pushConstantSize,
                      const ShaderBinary& binary) const;
    void buildGraphics(ferrin::RenderDevice& device, FixedPipeline& record,
                       std::initializer_list<const DescriptorSetBase*> sets, std::uint32_t pushConstantSize,
                       const ferrin::RenderShader* vertexShader, const ShaderBinary& pixelBinary,
                       const Target& target) const;

    ferrin::RenderShaderFormat shaderFormat_ = ferrin::RenderShaderFormat::UNKNOWN;
};

} // namespace Lumara
