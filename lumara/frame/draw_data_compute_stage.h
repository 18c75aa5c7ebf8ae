// The console's vertex processing of a workload on the GPU: two compute passes that turn the
// vertices the display-list side appended since the last run into screen positions, texture
// coordinates and colours, then apply the position changes some commands make. Prepared when a
// workload is finished and for every rendered frame (with that frame's weights), recorded between the
// draw-data uploads and their final barriers.
#pragma once

#include "lumara/frame/buffer_pair.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/workload.h"
#include "lumara/shaders/fixed_descriptor_sets.h"

#include <array>
#include <cstdint>

namespace Lumara {

class ShaderLibrary;

class DrawDataComputeStage {
public:
    using BufferPairs = std::array<BufferPair, Workload::BufferPairCount>;
    using OutputBuffers = std::array<Workload::OutputBuffer, Workload::OutputBufferCount>;

    explicit DrawDataComputeStage(ferrin::RenderDevice* device);

    DrawDataComputeStage(const DrawDataComputeStage&) = delete;
    DrawDataComputeStage& operator=(const DrawDataComputeStage&) = delete;

    // Takes the vertices beyond those the outputs already hold, grows the outputs' written sizes by
    // them and binds the workload's current buffers. The buffer pairs must have been uploaded and the
    // outputs created for the workload's vertex count; vertices the outputs cannot hold are left out.
    void prepare(RenderWorker* worker, const Workload& drawData, const BufferPairs& bufferPairs,
                 OutputBuffers& outputBuffers, float previousWeight, float currentWeight);
    // The vertex pass when there are new vertices, then the modify pass when there are changes.
    void record(RenderWorker* worker, const ShaderLibrary& library, const OutputBuffers& outputs) const;

    uint32_t vertexStart = 0;
    uint32_t vertexCount = 0;
    float prevFrameWeight = 0.0f;
    float curFrameWeight = 1.0f;
    uint32_t modifyCount = 0;
    RSPProcessDescriptorSet processSet;
    RSPModifyDescriptorSet modifySet;

    static constexpr uint32_t groupSize = 64;
};

} // namespace Lumara
