// The ubershader: the raster pass that draws any shader description without specialisation, its pixel
// program reading the description's words per draw from DynamicRenderParams. It owns the pipeline
// layout that every specialised raster pipeline shares, eight pipelines for the pipeline-level states
// a description can ask for (depth test, depth write, coverage accumulation), created on worker
// threads while the renderer starts, and the three post-blend noise pipelines.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_enums.h"
#include "ferrin/render_pipeline.h"
#include "lumara/shaders/multisampling.h"
#include "lumara/shaders/raster_shader.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Lumara {

class ShaderLibrary;

class RasterShaderUber {
public:
    static constexpr std::uint32_t pipelineCount = 8;
    static constexpr std::uint32_t maxWorkers = 8;

    // Builds the layout, starts the pipeline workers (max(1, min(threadCount, 8)) of them) and
    // creates the noise pipelines on the calling thread. Builds nothing for a format other than
    // SPIR-V: this program carries no Direct3D 12 binaries.
    RasterShaderUber(ferrin::RenderDevice* device, ferrin::RenderShaderFormat shaderFormat,
                     const Multisampling& multisampling, const ShaderLibrary& shaderLibrary,
                     std::uint32_t threadCount);
    ~RasterShaderUber();
    RasterShaderUber(const RasterShaderUber&) = delete;
    RasterShaderUber& operator=(const RasterShaderUber&) = delete;

    // The pipeline indices each worker creates, in order: index i goes to worker i modulo the worker
    // count, so worker 0 starts with pipeline 0.
    static std::vector<std::vector<std::uint32_t>> pipelineJobIndices(std::uint32_t threadCount);
    static std::uint32_t pipelineIndex(bool depthTest, bool depthWrite, bool coverageAdd) {
        return std::uint32_t(depthTest) + 2u * std::uint32_t(depthWrite) + 4u * std::uint32_t(coverageAdd);
    }

    // The first call joins the workers and releases the two shaders; later calls return at once.
    // Call before reading any pipeline.
    void waitForPipelineCreation();

    ferrin::RenderPipeline* getPipeline(bool depthTest, bool depthWrite, bool coverageAdd) const {
        return pipelines_[pipelineIndex(depthTest, depthWrite, coverageAdd)].get();
    }
    const ferrin::RenderPipelineLayout* pipelineLayout() const { return pipelineLayout_.get(); }
    ferrin::RenderPipeline* postBlendNoiseAddPipeline() const { return noiseAdd_.get(); }
    ferrin::RenderPipeline* postBlendNoiseSubtractPipeline() const { return noiseSubtract_.get(); }
    ferrin::RenderPipeline* postBlendNoiseNegativePipeline() const { return noiseNegative_.get(); }

private:
    void pipelineThreadLoop(std::uint32_t worker);
    std::unique_ptr<ferrin::RenderPipeline> createNoisePipeline(ferrin::RenderDevice& device,
                                                                const ferrin::RenderShader* pixelShader,
                                                                ferrin::RenderBlendOperation operation,
                                                                bool usesHDR) const;

    std::unique_ptr<ferrin::RenderPipeline> pipelines_[pipelineCount];
    std::unique_ptr<ferrin::RenderPipeline> noiseAdd_;
    std::unique_ptr<ferrin::RenderPipeline> noiseSubtract_;
    std::unique_ptr<ferrin::RenderPipeline> noiseNegative_;
    std::mutex firstPipelineMutex_;
    std::condition_variable firstPipelineCondition_;
    bool firstPipelineCreated_ = false;
    bool pipelinesCreated_ = false;
    Multisampling multisampling_;
    std::unique_ptr<ferrin::RenderPipelineLayout> pipelineLayout_;
    std::vector<std::vector<RasterShader::PipelineCreation>> pipelineJobs_;
    std::vector<std::thread> pipelineThreads_;
    std::unique_ptr<ferrin::RenderShader> vertexShader_;
    std::unique_ptr<ferrin::RenderShader> pixelShader_;
};

} // namespace Lumara
