// The world-space stage of an interpolated frame: one compute pass that moves the workload's vertices
// and normals into world space with the world transforms of the frame's two weights, writing the
// world positions, normals and velocities. Prepared per workload when the frame's draw calls were
// matched with the previous workload's, recorded after the draw-data compute stage's passes.
#pragma once

#include "lumara/frame/buffer_pair.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/workload.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Lumara {

class ShaderLibrary;

class RSPWorldStage {
public:
    using BufferPairs = std::array<BufferPair, Workload::BufferPairCount>;
    using OutputBuffers = std::array<Workload::OutputBuffer, Workload::OutputBufferCount>;

    struct Context {
        RenderWorker* worker = nullptr;
        const Workload* drawData = nullptr; // for its vertex count
        const BufferPairs* bufferPairs = nullptr;
        OutputBuffers* outputBuffers = nullptr;
        float currentWeight = 1.0f;
        float previousWeight = 0.0f;
    };

    // Buffer pairs the pass reads besides the per-vertex ones.
    static constexpr uint32_t worldMatsPair = 23;
    static constexpr uint32_t prevWorldMatsPair = 25;
    static constexpr uint32_t invTWorldMatsPair = 26;
    static constexpr uint32_t groupSize = 64;

    explicit RSPWorldStage(ferrin::RenderDevice* device);

    RSPWorldStage(const RSPWorldStage&) = delete;
    RSPWorldStage& operator=(const RSPWorldStage&) = delete;

    // Takes the vertices beyond those the world outputs already hold, grows the three outputs'
    // written sizes by them and binds the workload's buffers. Vertices the outputs cannot hold are
    // left out, and nothing is taken while a buffer the pass reads or writes is missing: a dispatch
    // over unbound buffers would read and write nowhere defined.
    void prepare(const Context& context);
    // The pass, between write and read barriers of the three outputs, when there are vertices.
    void record(RenderWorker* worker, const ShaderLibrary& library, const OutputBuffers& outputs) const;

    RSPWorldCB pushConstants{0, 0, 0.0f, 1.0f};
    std::unique_ptr<RSPWorldDescriptorSet> descriptorSet;
};

} // namespace Lumara
