// Creating the ubershader on lavapipe (its layout, eight pipelines on its workers and three noise
// pipelines, waited for) against creating one fixed pass's graphics pipeline (the video output
// pass) in the same run. Goal, as the ratio of the two: uber_per_fixed <= 50, which keeps the time
// the raster tests spend on pipeline creation known. No validation layer: only the driver is timed.
#include "ferrin/vulkan/factory.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"
#include "lumara/shaders/pipeline_layout_builder.h"
#include "lumara/shaders/raster_shader_uber.h"
#include "lumara/shaders/shader_library.h"
#include "lumara/shaders/shader_programs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the work once and returns its wall time in nanoseconds. Objects local to the work are
// destroyed before it returns, so their teardown counts too.
double nanosecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void BM_UbershaderCreationVersusFixedPass(benchmark::State& state) {
    // The Vulkan loader looks up its drivers from this variable, so it has to be set before the
    // interface is created; the final 1 replaces a value already in the environment.
    setenv("VK_ICD_FILENAMES", ZANTH_BENCH_LAVAPIPE_ICD, 1);
    auto renderInterface = ferrin::CreateVulkanInterface(ferrin::VulkanWindowing::Headless);
    // A missing interface gives a null device as well, so the single check below covers both
    // failures.
    auto device = renderInterface != nullptr ? renderInterface->createDevice("") : nullptr;
    if (device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    Lumara::ShaderLibrary library(false, false);
    library.setupCommonShaders(*renderInterface, *device);
    // hardware_concurrency may return 0 when the count is unknown; the outer max turns that into
    // 1. With 4 threads this gives 4, with 32 it gives 8.
    const std::uint32_t workers = std::max(1u, std::min(std::thread::hardware_concurrency(), 8u));

    const Lumara::VideoInterfaceDescriptorSet set(nullptr, library.nearestSamplers.borderBorder.get());
    Lumara::PipelineLayoutBuilder builder;
    builder.begin(false, false);
    ferrin::RenderPushConstantRange range;
    range.size = sizeof(Lumara::VideoInterfaceCB);
    range.stageFlags = ferrin::RenderShaderStageFlag::PIXEL;
    builder.addPushConstant(range);
    builder.addDescriptorSet(set.description());
    builder.end();
    // Built once, ahead of the loop, so the fixed side's time holds shader and pipeline creation
    // but no layout.
    auto layout = device->createPipelineLayout(builder.getPipelineLayoutDesc());

    double uberNs = 0;
    double fixedNs = 0;
    for (auto _ : state) {
        uberNs += nanosecondsOf([&] {
            Lumara::RasterShaderUber uber(device.get(), ferrin::RenderShaderFormat::SPIRV, Lumara::Multisampling(),
                                          library, workers);
            // Without this wait the time could leave out pipelines the workers had yet to finish.
            uber.waitForPipelineCreation();
        });
        fixedNs += nanosecondsOf([&] {
            // Both shaders are made afresh each round, so their creation is part of the fixed
            // cost.
            auto vertex = device->createShader(Lumara::programs::fullScreen.spirv,
                                               Lumara::programs::fullScreen.spirvSize, "VSMain",
                                               ferrin::RenderShaderFormat::SPIRV);
            auto pixel = device->createShader(Lumara::programs::videoInterface.spirv,
                                              Lumara::programs::videoInterface.spirvSize, "PSMain",
                                              ferrin::RenderShaderFormat::SPIRV);
            ferrin::RenderGraphicsPipelineDesc desc;
            // The description takes raw pointers, so the layout and both shaders must stay alive
            // until createGraphicsPipeline returns.
            desc.pipelineLayout = layout.get();
            desc.vertexShader = vertex.get();
            desc.pixelShader = pixel.get();
            desc.renderTargetCount = 1;
            desc.renderTargetFormat[0] = ferrin::RenderFormat::B8G8R8A8_UNORM;
            benchmark::DoNotOptimize(device->createGraphicsPipeline(desc));
        });
    }
    state.counters["uber_ms"] = uberNs / double(state.iterations()) / 1e6;
    state.counters["fixed_ms"] = fixedNs / double(state.iterations()) / 1e6;
    // Both sums cover the same rounds, so the count cancels out: 1.5e9 ns against 3e7 ns gives 50,
    // just within the goal.
    state.counters["uber_per_fixed"] = uberNs / fixedNs;
    state.counters["workers"] = workers;
}
BENCHMARK(BM_UbershaderCreationVersusFixedPass)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
