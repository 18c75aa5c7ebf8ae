// The workload side of the frame pipeline as the frame GPU tests build it on the test device: a shader
// cache whose ubershader pipelines are ready, shared frame resources whose targets count as valid, and a
// workload queue set up to draw with them.
#pragma once

#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/shader_cache.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/workload_queue.h"
#include "lumara/shaders/shader_library.h"

#include <memory>
#include <mutex>

namespace ferrin_test {

inline std::unique_ptr<Lumara::ShaderCache> readyShaderCache(ferrin::RenderDevice* device,
                                                             Lumara::ShaderLibrary& library) {
    auto cache = std::make_unique<Lumara::ShaderCache>(1, 2);
    cache->setup(device, ferrin::RenderShaderFormat::SPIRV, library, Lumara::Multisampling());
    cache->waitForUberPipelines();
    return cache;
}

inline std::unique_ptr<Lumara::SharedFrameResources> validSharedResources() {
    auto shared = std::make_unique<Lumara::SharedFrameResources>();
    std::lock_guard lock(shared->settingsMutex);
    shared->targetsInvalid = false;
    return shared;
}

// The present queue, when given, is the one whose presented frames the workloads' draws look at.
inline void setupWorkloadQueue(Lumara::WorkloadQueue& queue, ferrin::RenderDevice* device,
                               Lumara::RenderWorker* worker, Lumara::BufferUploader* pairUploader,
                               Lumara::SharedFrameResources* shared, Lumara::ShaderCache* shaderCache,
                               Lumara::PresentQueue* presentQueue = nullptr) {
    Lumara::WorkloadQueue::Context context;
    context.device = device;
    context.worker = worker;
    context.pairUploader = pairUploader;
    context.sharedResources = shared;
    context.shaderCache = shaderCache;
    context.presentQueue = presentQueue;
    queue.setup(context);
}

} // namespace ferrin_test
