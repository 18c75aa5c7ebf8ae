/*
 * Creates the device pipelines of the fixed passes from the embedded programs. Both setup methods
 * read the shader format, create the shared full-screen vertex shader and then go pass by pass:
 * descriptor set objects describe the bindings, and buildCompute or buildGraphics turns them, a
 * push constant size and a program into a filled FixedPipeline. The sets are needed only while the
 * layout is being made, so they live in small scopes. The common setup has to come first, because
 * it creates the samplers that this object offers to the sets.
 */
#include "lumara/shaders/shader_library.h"

#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"
#include "lumara/shaders/pipeline_layout_builder.h"
#include "lumara/shaders/raster_descriptor_sets.h"
#include "lumara/shaders/shader_programs.h"

namespace Lumara {

namespace {

using ferrin::RenderFormat;
using ferrin::RenderShaderStageFlag::COMPUTE;
using ferrin::RenderShaderStageFlag::PIXEL;

// These names are passed along with the module bytes, so each embedded module has to export its
// entry function under the matching name.
constexpr const char* vertexEntry = "VSMain";
constexpr const char* pixelEntry = "PSMain";
constexpr const char* computeEntry = "CSMain";

ferrin::RenderMultisampling oneSample() {
    return ferrin::RenderMultisampling();
}

// These are the counts for which the sample-count functions in programs return a module. Keep the
// two in step: for 1 or 16 samples those functions return an empty ShaderBinary.
bool hasMultisampledCopies(std::uint32_t sampleCount) {
    return sampleCount == 2 || sampleCount == 4 || sampleCount == 8;
}

} // namespace

// Only stores the flags; no GPU object exists until the setup methods run.
ShaderLibrary::ShaderLibrary(bool hdr, bool hardwareResolve)
    : usesHDR(hdr), usesHardwareResolve(hardwareResolve) {}

// A pipeline fixes its target format when it is created, so changing usesHDR after setup would
// leave the passes already built on the old format.
RenderFormat ShaderLibrary::colorFormat() const {
    return usesHDR ? RenderFormat::R16G16B16A16_UNORM : RenderFormat::R8G8B8A8_UNORM;
}

std::unique_ptr<ferrin::RenderShader> ShaderLibrary::createShader(ferrin::RenderDevice& device,
                                                                  const ShaderBinary& binary,
                                                                  const char* entryPoint) const {
    // shaderFormat_ starts as UNKNOWN and is set at the top of each setup method, so no shader may
    // be created before that. A format other than the two handled here hands the device a null
    // module of size 0.
    switch (shaderFormat_) {
    case ferrin::RenderShaderFormat::DXIL:
        return device.createShader(binary.dxil, binary.dxilSize, entryPoint, shaderFormat_);
    case ferrin::RenderShaderFormat::SPIRV:
        return device.createShader(binary.spirv, binary.spirvSize, entryPoint, shaderFormat_);
    default:
        return device.createShader(nullptr, 0, entryPoint, shaderFormat_);
    }
}

// Describes the bindings of one pass: at most one push constant range, then the sets in list
// order. That order has to agree with the set numbers the shader declares, so swapping two entries
// at a call site changes the interface without a compile error. The pointers are read only during
// the call.
std::unique_ptr<ferrin::RenderPipelineLayout>
ShaderLibrary::createLayout(ferrin::RenderDevice& device, std::initializer_list<const DescriptorSetBase*> sets,
                            std::uint32_t pushConstantSize, std::uint32_t pushConstantStage) const {
    PipelineLayoutBuilder builder;
    builder.begin(false, false);
    // A size of 0 means the pass takes no push constants, and the layout then gets no range at
    // all.
    if (pushConstantSize > 0) {
        ferrin::RenderPushConstantRange range;
        range.size = pushConstantSize;
        // The range is visible to a single stage: COMPUTE for compute passes, PIXEL for graphics
        // passes. The full-screen vertex shader therefore cannot read the constants.
        range.stageFlags = pushConstantStage;
        builder.addPushConstant(range);
    }
    for (const DescriptorSetBase* set : sets) {
        builder.addDescriptorSet(set->description());
    }
    builder.end();
    return device.createPipelineLayout(builder.getPipelineLayoutDesc());
}

// Builds layout and shader, creates the pipeline from both and stores pipeline and layout in the
// record. The shader object is released on return, while the layout stays with the pipeline it
// belongs to.
void ShaderLibrary::buildCompute(ferrin::RenderDevice& device, FixedPipeline& record,
                                 std::initializer_list<const DescriptorSetBase*> sets,
                                 std::uint32_t pushConstantSize, const ShaderBinary& binary) const {
    auto layout = createLayout(device, sets, pushConstantSize, COMPUTE);
    auto shader = createShader(device, binary, computeEntry);
    ferrin::RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.computeShader = shader.get();
    // On a rebuild this assignment destroys the old pipeline while its old layout still exists;
    // the next line then replaces the layout. Keep this order so that no pipeline outlives its
    // layout.
    record.pipeline = device.createComputePipeline(desc);
    record.pipelineLayout = std::move(layout);
}

// Builds a full-screen pass that varies only in its sets, constants, pixel program and target. The
// vertex shader is borrowed, so the caller can share one among many passes and must keep it alive
// during the call.
void ShaderLibrary::buildGraphics(ferrin::RenderDevice& device, FixedPipeline& record,
                                  std::initializer_list<const DescriptorSetBase*> sets,
                                  std::uint32_t pushConstantSize, const ferrin::RenderShader* vertexShader,
                                  const ShaderBinary& pixelBinary, const Target& target) const {
    auto layout = createLayout(device, sets, pushConstantSize, PIXEL);
    auto pixelShader = createShader(device, pixelBinary, pixelEntry);
    ferrin::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.vertexShader = vertexShader;
    desc.pixelShader = pixelShader.get();
    desc.primitiveTopology = ferrin::RenderPrimitiveTopology::TRIANGLE_LIST;
    // With culling off, the winding of the full-screen geometry does not matter.
    desc.cullMode = ferrin::RenderCullMode::NONE;
    desc.frontFace = ferrin::RenderFrontFace::CLOCKWISE;
    desc.depthClipEnabled = false;
    desc.depthFunction = ferrin::RenderComparisonFunction::NEVER;
    // A depth format of UNKNOWN leaves depth testing off. Otherwise the test is switched on even
    // though ALWAYS lets every fragment through, because depth writes take effect only while the
    // test is enabled.
    if (target.depth != RenderFormat::UNKNOWN) {
        desc.depthEnabled = true;
        desc.depthWriteEnabled = true;
        desc.depthFunction = ferrin::RenderComparisonFunction::ALWAYS;
        desc.depthTargetFormat = target.depth;
    }
    // One colour target is declared even for passes that write depth, so a pass such as
    // rtCopyColorToDepth needs a colour attachment of the matching format next to its D32 one.
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = target.color;
    if (target.alphaBlend) desc.renderTargetBlend[0] = ferrin::RenderBlendDesc::AlphaBlend();
    desc.multisampling = target.multisampling;
    record.pipeline = device.createGraphicsPipeline(desc);
    record.pipelineLayout = std::move(layout);
}

// Each block below makes the sets of one group of passes and drops them once the pipelines exist.
// Passes in one block share their set objects, but each record still gets a layout of its own.
void ShaderLibrary::setupCommonShaders(ferrin::RenderInterface& renderInterface, ferrin::RenderDevice& device) {
    shaderFormat_ = renderInterface.getCapabilities().shaderFormat;
    // Both sampler sets must be ready before the first block, since some sets receive this library
    // or a raw sampler pointer from it. Only the linear set asks for anisotropic filtering.
    nearestSamplers.setup(device, ferrin::RenderFilter::NEAREST, false);
    linearSamplers.setup(device, ferrin::RenderFilter::LINEAR, true);
    // One vertex shader serves all graphics passes of this method and is released when the method
    // returns.
    auto vertexShader = createShader(device, programs::fullScreen, vertexEntry);

    {
        const BicubicDescriptorSet set(nullptr, *this);
        buildCompute(device, bicubicScaling, {&set}, sizeof(BicubicCB), programs::bicubicScaling);
    }
    {
        const BoxFilterDescriptorSet set;
        buildCompute(device, boxFilter, {&set}, sizeof(BoxFilterCB), programs::boxFilter);
    }
    {
        const ComposeDescriptorSet set(nullptr, *this);
        Target target;
        // Composition draws into 32-bit float channels whatever usesHDR says, so its target must
        // not be created with colorFormat.
        target.color = RenderFormat::R32G32B32A32_FLOAT;
        target.alphaBlend = true;
        buildGraphics(device, compose, {&set}, 0, vertexShader.get(), programs::compose, target);
    }
    // The empty list and size 0 give a layout without bindings or push constants.
    buildCompute(device, idle, {}, 0, programs::idle);
    {
        const FbChangesCountDescriptorSet set;
        buildCompute(device, fbChangesClear, {&set}, 0, programs::fbChangesClear);
    }
    {
        const FbChangesInputDescriptorSet input;
        const FbChangesOutputDescriptorSet output;
        // Input is the first set and output the second, for both programs; a change to either set
        // therefore affects both shaders.
        buildCompute(device, fbChangesCompare, {&input, &output}, sizeof(FbCommonCB), programs::fbChangesCompare);
        buildCompute(device, fbChangesNew, {&input, &output}, sizeof(FbCommonCB), programs::fbChangesNew);
    }
    {
        const FbReinterpretDescriptorSet set;
        buildCompute(device, fbReinterpret, {&set}, sizeof(FbReinterpretCB), programs::fbReinterpret);
    }
    {
        const FbWriteBufferDescriptorSet buffer;
        const FbWriteTextureDescriptorSet texture;
        // The three write passes differ only in their program. The buffer set comes before the
        // texture set in each of them.
        buildCompute(device, fbWriteColor, {&buffer, &texture}, sizeof(FbCommonCB), programs::fbWriteColor);
        buildCompute(device, fbWriteDepth, {&buffer, &texture}, sizeof(FbCommonCB), programs::fbWriteDepth);
        buildCompute(device, fbWriteDepthMS, {&buffer, &texture}, sizeof(FbCommonCB), programs::fbWriteDepthMS);
    }
    {
        const TextureFilterDescriptorSet set(nullptr, *this);
        buildCompute(device, textureFilter, {&set}, sizeof(TextureCB), programs::textureFilter);
    }
    {
        const HistogramAverageDescriptorSet set;
        buildCompute(device, histogramAverage, {&set}, sizeof(HistogramAverageCB), programs::histogramAverage);
    }
    {
        const HistogramClearDescriptorSet set;
        buildCompute(device, histogramClear, {&set}, 0, programs::histogramClear);
    }
    {
        const HistogramSetDescriptorSet set;
        buildCompute(device, histogramSet, {&set}, sizeof(HistogramSetCB), programs::histogramSet);
    }
    {
        const LuminanceHistogramDescriptorSet set;
        buildCompute(device, luminanceHistogram, {&set}, sizeof(LuminanceHistogramCB),
                     programs::luminanceHistogram);
    }
    {
        const RSPModifyDescriptorSet set;
        buildCompute(device, rspModify, {&set}, sizeof(RSPModifyCB), programs::rspModify);
    }
    {
        const RSPProcessDescriptorSet set;
        buildCompute(device, rspProcess, {&set}, sizeof(RSPProcessCB), programs::rspProcess);
    }
    {
        const DrawBufferDescriptorSet set;
        buildCompute(device, rspSmoothNormal, {&set}, sizeof(RSPSmoothNormalCB), programs::rspSmoothNormal);
    }
    {
        const RSPWorldDescriptorSet set;
        buildCompute(device, rspWorld, {&set}, sizeof(RSPWorldCB), programs::rspWorld);
    }
    {
        const TextureCopyDescriptorSet set;
        Target target;
        target.color = colorFormat();
        buildGraphics(device, textureCopy, {&set}, sizeof(TextureCopyCB), vertexShader.get(),
                      programs::textureCopy, target);
    }
    {
        const TextureDecodeDescriptorSet set;
        buildCompute(device, textureDecode, {&set}, sizeof(TextureDecodeCB), programs::textureDecode);
    }
    // The video passes target 8-bit BGRA in both the HDR and the standard setting, unlike the
    // passes that use colorFormat.
    Target video;
    video.color = RenderFormat::B8G8R8A8_UNORM;
    {
        // The border sampler returns opaque black outside the image, so coordinates beyond its
        // edges do not repeat edge texels.
        const VideoInterfaceDescriptorSet set(nullptr, nearestSamplers.borderBorder.get());
        buildGraphics(device, videoInterfaceNearest, {&set}, sizeof(VideoInterfaceCB), vertexShader.get(),
                      programs::videoInterface, video);
    }
    {
        const VideoInterfaceDescriptorSet set(nullptr, nearestSamplers.clampClamp.get());
        buildGraphics(device, videoInterfaceWholeTexels, {&set}, sizeof(VideoInterfaceCB), vertexShader.get(),
                      programs::videoInterfaceWholeTexels, video);
    }
    {
        const VideoInterfaceDescriptorSet set(nullptr, linearSamplers.borderBorder.get());
        buildGraphics(device, videoInterfaceLinear, {&set}, sizeof(VideoInterfaceCB), vertexShader.get(),
                      programs::videoInterface, video);
        // Pixel scaling shares the linear border sampler with the pass above and differs from it
        // only in its program.
        buildGraphics(device, videoInterfacePixelScaling, {&set}, sizeof(VideoInterfaceCB), vertexShader.get(),
                      programs::videoInterfacePixelScaling, video);
    }
}

// The new records replace the old ones in place, so pointers taken from a record before this call
// are invalid after it. The single-sample copies and the vertex tests are rebuilt as well.
void ShaderLibrary::setupMultisamplingShaders(ferrin::RenderInterface& renderInterface,
                                              ferrin::RenderDevice& device, const Multisampling& multisampling) {
    shaderFormat_ = renderInterface.getCapabilities().shaderFormat;
    auto vertexShader = createShader(device, programs::fullScreen, vertexEntry);
    const ferrin::RenderMultisampling samples = multisampling.toRender();
    const std::uint32_t sampleCount = multisampling.sampleCount;
    // For other counts the three multisampled-only records are left untouched, so choose a copy
    // pass by the current sample count.
    const bool copies = hasMultisampledCopies(sampleCount);

    {
        const FbChangesDrawDescriptorSet set;
        Target target;
        target.color = colorFormat();
        target.multisampling = samples;
        buildGraphics(device, fbChangesDrawColor, {&set}, sizeof(FbChangesDrawCommonCB), vertexShader.get(),
                      programs::fbChangesDrawColor, target);
        // The target is reused after the colour pipeline has been built: the depth variant keeps
        // its colour format and sample count and adds a depth attachment.
        target.depth = RenderFormat::D32_FLOAT;
        buildGraphics(device, fbChangesDrawDepth, {&set}, sizeof(FbChangesDrawCommonCB), vertexShader.get(),
                      programs::fbChangesDrawDepth, target);
    }
    {
        const RenderTargetCopyDescriptorSet set;
        Target color;
        color.color = colorFormat();
        color.multisampling = oneSample();
        // Copied while color still has one sample, so the later change to color does not reach
        // depth and each target switches to the new count separately.
        Target depth = color;
        depth.depth = RenderFormat::D32_FLOAT;
        buildGraphics(device, rtCopyDepthToColor, {&set}, sizeof(RenderTargetCopyCB), vertexShader.get(),
                      programs::rtCopyDepthToColor, color);
        if (copies) {
            color.multisampling = samples;
            buildGraphics(device, rtCopyDepthToColorMS, {&set}, sizeof(RenderTargetCopyCB), vertexShader.get(),
                          programs::rtCopyDepthToColorMS(sampleCount), color);
        }
        buildGraphics(device, rtCopyColorToDepth, {&set}, sizeof(RenderTargetCopyCB), vertexShader.get(),
                      programs::rtCopyColorToDepth, depth);
        if (copies) {
            depth.multisampling = samples;
            buildGraphics(device, rtCopyColorToDepthMS, {&set}, sizeof(RenderTargetCopyCB), vertexShader.get(),
                          programs::rtCopyColorToDepthMS(sampleCount), depth);
        }
    }
    {
        const PostProcessDescriptorSet set(nullptr, *this);
        Target target;
        target.color = colorFormat();
        target.alphaBlend = true;
        target.multisampling = samples;
        buildGraphics(device, postProcess, {&set}, 0, vertexShader.get(), programs::postProcess, target);
    }
    {
        // The common set is told whether the device supports ray tracing, so its description can
        // depend on the device as well as on the sample count chosen here.
        const RasterCommonDescriptorSet common(nullptr, *this, device.getCapabilities().raytracing);
        const TextureArrayDescriptorSet textures(nullptr, 1);
        const FramebufferPairDescriptorSet pair;
        Target target;
        target.color = colorFormat();
        target.alphaBlend = true;
        target.multisampling = samples;
        // The texture array set is listed twice on purpose: it fills the second and third
        // positions with the same description, and the framebuffer pair takes the fourth.
        buildGraphics(device, bufferVisualization, {&common, &textures, &textures, &pair}, 0, vertexShader.get(),
                      programs::bufferVisualization, target);
    }
    {
        const PairBufferDescriptorSet buffers;
        const FramebufferPairDescriptorSet pair;
        // Compute pipelines carry no sample count, so both variants are built for every setting
        // and the user of the records picks the one that fits the depth target.
        buildCompute(device, rspVertexTestZ, {&buffers, &pair}, sizeof(RSPVertexTestZCB), programs::rspVertexTestZ);
        buildCompute(device, rspVertexTestZMS, {&buffers, &pair}, sizeof(RSPVertexTestZCB),
                     programs::rspVertexTestZMS);
    }
    if (copies) {
        const TextureCopyDescriptorSet set;
        Target target;
        target.color = colorFormat();
        // The target keeps its default multisampling; here the sample count selects only the pixel
        // program.
        buildGraphics(device, textureCopyMS, {&set}, sizeof(TextureCopyCB), vertexShader.get(),
                      programs::textureCopyMS(sampleCount), target);
    }
}

} // namespace Lumara
