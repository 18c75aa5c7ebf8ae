/*
 * Creates the shared pipeline layout, eight raster pipelines that differ in three state bits, and
 * three noise pipelines. The constructor fills the job lists, starts the workers and then builds
 * the noise pipelines itself while they run. Workers other than 0 hold back until pipeline 0
 * exists, because the other seven derive from it. waitForPipelineCreation joins the workers and
 * must come before any of the eight is read; the destructor calls it too.
 */
#include "lumara/shaders/raster_shader_uber.h"

#include "lumara/shaders/pipeline_layout_builder.h"
#include "lumara/shaders/raster_descriptor_sets.h"
#include "lumara/shaders/shader_library.h"
#include "lumara/shaders/shader_programs.h"

#include <algorithm>

namespace Lumara {

namespace {

// Size in bytes of the push-constant range that both stages see; it has to cover the block the
// raster programs declare.
constexpr std::uint32_t rasterParamsSize = 32;

std::unique_ptr<ferrin::RenderShader> createShader(ferrin::RenderDevice& device, const ShaderBinary& binary,
                                                   const char* entryPoint) {
    return device.createShader(binary.spirv, binary.spirvSize, entryPoint, ferrin::RenderShaderFormat::SPIRV);
}

} // namespace

std::vector<std::vector<std::uint32_t>> RasterShaderUber::pipelineJobIndices(std::uint32_t threadCount) {
    // A thread count of 0 still gives one worker, and the cap of 8 equals the pipeline count, so
    // no list is empty. Three threads give {0, 3, 6}, {1, 4, 7} and {2, 5}.
    const std::uint32_t workers = std::max(1u, std::min(threadCount, maxWorkers));
    std::vector<std::vector<std::uint32_t>> jobs(workers);
    for (std::uint32_t i = 0; i < pipelineCount; ++i) {
        jobs[i % workers].push_back(i);
    }
    return jobs;
}

RasterShaderUber::RasterShaderUber(ferrin::RenderDevice* device, ferrin::RenderShaderFormat shaderFormat,
                                   const Multisampling& multisampling, const ShaderLibrary& shaderLibrary,
                                   std::uint32_t threadCount)
    : multisampling_(multisampling) {
    if (shaderFormat != ferrin::RenderShaderFormat::SPIRV) {
        // With nothing started, this flag makes waitForPipelineCreation return at once; the
        // pipeline getters return null.
        pipelinesCreated_ = true;
        return;
    }
    const bool multisampled = multisampling.sampleCount >= 2;
    vertexShader_ = createShader(*device, programs::rasterUberVertex, "VSMain");
    pixelShader_ =
        createShader(*device, multisampled ? programs::rasterUberPixelMS : programs::rasterUberPixel, "PSMain");

    {
        // Only the binding descriptions of these sets are wanted, hence the null device. The ray
        // tracing flag decides whether binding 26 exists, so sets bound with this layout must be
        // built with the same flag.
        const RasterCommonDescriptorSet common(nullptr, shaderLibrary, device->getCapabilities().raytracing);
        const TextureArrayDescriptorSet textures(nullptr, TextureArrayDescriptorSet::declaredCount);
        const FramebufferPairDescriptorSet pair;
        PipelineLayoutBuilder builder;
        builder.begin(false, true);
        ferrin::RenderPushConstantRange range;
        range.size = rasterParamsSize;
        range.stageFlags = ferrin::RenderShaderStageFlag::VERTEX | ferrin::RenderShaderStageFlag::PIXEL;
        builder.addPushConstant(range);
        // The order of these calls fixes the set numbers: common is 0, the texture arrays are 1
        // and 2 from one description, and the framebuffer pair is 3.
        builder.addDescriptorSet(common.description());
        builder.addDescriptorSet(textures.description());
        builder.addDescriptorSet(textures.description());
        builder.addDescriptorSet(pair.description());
        builder.end();
        pipelineLayout_ = device->createPipelineLayout(builder.getPipelineLayoutDesc());
    }

    RasterShader::PipelineCreation creation;
    creation.device = device;
    creation.pipelineLayout = pipelineLayout_.get();
    creation.vertexShader = vertexShader_.get();
    creation.pixelShader = pixelShader_.get();
    // Blending stays on in all eight pipelines because the description is known only per draw. A
    // second-output alpha of 1 gives the same result as an opaque draw: all of the new colour and
    // none of the stored one.
    creation.alphaBlend = true;
    creation.disableDepthClip = true;
    creation.culling = false;
    creation.usesHDR = shaderLibrary.usesHDR;
    creation.multisampling = multisampling;
    for (const std::vector<std::uint32_t>& indices : pipelineJobIndices(threadCount)) {
        std::vector<RasterShader::PipelineCreation>& jobs = pipelineJobs_.emplace_back();
        for (const std::uint32_t i : indices) {
            // These bits mirror pipelineIndex, which the worker uses to turn the state back into
            // an index: 5 means depth test and coverage accumulation without depth write.
            creation.depthTest = (i & 1u) != 0;
            creation.depthWrite = (i & 2u) != 0;
            creation.coverageAdd = (i & 4u) != 0;
            jobs.push_back(creation);
        }
    }
    // Threads start only after every job list is complete, since the workers read the lists
    // without a lock and a growing vector could move them.
    for (std::uint32_t worker = 0; worker < pipelineJobs_.size(); ++worker) {
        pipelineThreads_.emplace_back(&RasterShaderUber::pipelineThreadLoop, this, worker);
    }

    const bool hdr = shaderLibrary.usesHDR;
    auto add = createShader(*device, programs::postBlendNoiseAdd, "PSMain");
    auto subtract = createShader(*device, programs::postBlendNoiseSubtract, "PSMain");
    auto negative = createShader(*device, programs::postBlendNoiseNegative, "PSMain");
    // ADD brightens the target by the shader's output, while REV_SUBTRACT takes the output away
    // from the target.
    noiseAdd_ = createNoisePipeline(*device, add.get(), ferrin::RenderBlendOperation::ADD, hdr);
    noiseSubtract_ = createNoisePipeline(*device, subtract.get(), ferrin::RenderBlendOperation::REV_SUBTRACT, hdr);
    noiseNegative_ = createNoisePipeline(*device, negative.get(), ferrin::RenderBlendOperation::REV_SUBTRACT, hdr);
}

RasterShaderUber::~RasterShaderUber() {
    // Destroying a std::thread that is still joinable ends the program, and the workers use this
    // object's members.
    waitForPipelineCreation();
}

void RasterShaderUber::pipelineThreadLoop(std::uint32_t worker) {
    // Worker 0 creates pipeline 0 and must not wait for it, or no worker would ever proceed. The
    // flag in the predicate covers a notification sent before this thread began to wait.
    if (worker != 0) {
        std::unique_lock lock(firstPipelineMutex_);
        firstPipelineCondition_.wait(lock, [this] { return firstPipelineCreated_; });
    }
    // Pipeline 0 is the base of the seven others: where the device sets depth and blending when a
    // pipeline is bound, they share its program instead of compiling the same shaders again.
    for (RasterShader::PipelineCreation creation : pipelineJobs_[worker]) {
        const std::uint32_t index = pipelineIndex(creation.depthTest, creation.depthWrite, creation.coverageAdd);
        if (index == 0) {
            creation.allowDerivatives = true;
            {
                // The flag is set under the mutex after the pipeline is stored, so a worker that
                // sees it set also sees the pipeline.
                std::lock_guard lock(firstPipelineMutex_);
                pipelines_[0] = RasterShader::createPipeline(creation);
                firstPipelineCreated_ = true;
            }
            firstPipelineCondition_.notify_all();
        } else {
            // No lock is needed here: pipeline 0 does not change once announced, and every other
            // index belongs to one worker alone.
            creation.basePipeline = pipelines_[0].get();
            pipelines_[index] = RasterShader::createPipeline(creation);
        }
    }
}

// The flag is a plain bool, so calls must not overlap on different threads.
void RasterShaderUber::waitForPipelineCreation() {
    if (pipelinesCreated_) {
        return;
    }
    // Joining comes first because the jobs hold raw pointers to the two shaders. The layout is
    // kept, as other pipelines go on using it.
    for (std::thread& thread : pipelineThreads_) {
        thread.join();
    }
    pipelineThreads_.clear();
    pipelineJobs_.clear();
    vertexShader_.reset();
    pixelShader_.reset();
    pipelinesCreated_ = true;
}

// Borrows the uber vertex shader, so it can run only before waitForPipelineCreation releases it.
std::unique_ptr<ferrin::RenderPipeline>
RasterShaderUber::createNoisePipeline(ferrin::RenderDevice& device, const ferrin::RenderShader* pixelShader,
                                      ferrin::RenderBlendOperation operation, bool usesHDR) const {
    ferrin::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = pipelineLayout_.get();
    desc.vertexShader = vertexShader_.get();
    desc.pixelShader = pixelShader;
    desc.depthEnabled = false;
    desc.depthWriteEnabled = false;
    desc.depthFunction = ferrin::RenderComparisonFunction::NEVER;
    desc.depthClipEnabled = false;
    desc.stencilEnabled = false;
    // Sample count and target formats match the raster pipelines, although depth is neither tested
    // nor written, so that both kinds fit the same targets.
    desc.multisampling = multisampling_.toRender();
    desc.alphaToCoverageEnabled = false;
    desc.primitiveTopology = ferrin::RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.cullMode = ferrin::RenderCullMode::NONE;
    desc.frontFace = ferrin::RenderFrontFace::CLOCKWISE;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] =
        usesHDR ? ferrin::RenderFormat::R16G16B16A16_UNORM : ferrin::RenderFormat::R8G8B8A8_UNORM;
    desc.depthTargetFormat = ferrin::RenderFormat::D32_FLOAT;
    desc.logicOpEnabled = false;
    ferrin::RenderBlendDesc& blend = desc.renderTargetBlend[0];
    blend.blendEnabled = 1;
    blend.srcBlend = ferrin::RenderBlend::ONE;
    blend.dstBlend = ferrin::RenderBlend::ONE;
    // With a target of 0.5 and an output of 0.1, ADD gives 0.6 and REV_SUBTRACT 0.4. The alpha
    // factors below leave the target's alpha as it was.
    blend.blendOp = operation;
    blend.srcBlendAlpha = ferrin::RenderBlend::ZERO;
    blend.dstBlendAlpha = ferrin::RenderBlend::ONE;
    blend.blendOpAlpha = ferrin::RenderBlendOperation::ADD;
    desc.inputSlots = RasterShader::inputSlots;
    desc.inputSlotsCount = 3;
    desc.inputElements = RasterShader::inputElements;
    desc.inputElementsCount = 3;
    return device.createGraphicsPipeline(desc);
}

} // namespace Lumara
