/*
 * Sets up and records the two compute passes that turn a workload's vertices into the buffers the
 * draws read. prepare works out which vertices are still missing from the outputs, advances the
 * outputs' written sizes and binds the buffers; record then issues the dispatches from the counts
 * and weights prepare left in the members. So prepare has to run before record, with the same
 * output buffers. A caller that wants all vertices processed again sets the written sizes back to
 * 0 beforehand.
 */
#include "lumara/frame/draw_data_compute_stage.h"

#include "ferrin/render_command_list.h"
#include "ferrin/render_descriptor_set.h"
#include "lumara/frame/compute_bindings.h"
#include "lumara/shaders/fixed_pass_constants.h"
#include "lumara/shaders/shader_library.h"

#include <algorithm>

namespace Lumara {

namespace {

// Bytes per vertex of the three outputs.
constexpr uint64_t positionBytes = 16;
constexpr uint64_t texcoordBytes = 8;
constexpr uint64_t colorBytes = 16;

// Bytes of one modification record: the vertex word and its value.
constexpr uint64_t modifyRecordBytes = 8;

// Rounds up so that a partly filled group is still dispatched: 64 vertices take 1 group, 65 take 2
// and 0 take none.
uint32_t groupsFor(uint32_t count) {
    return (count + DrawDataComputeStage::groupSize - 1) / DrawDataComputeStage::groupSize;
}

} // namespace

DrawDataComputeStage::DrawDataComputeStage(ferrin::RenderDevice* device) : processSet(device), modifySet(device) {}

void DrawDataComputeStage::prepare(RenderWorker* /*worker*/, const Workload& drawData, const BufferPairs& bufferPairs,
                                   OutputBuffers& outputBuffers, float previousWeight, float currentWeight) {
    Workload::OutputBuffer& positions = outputBuffers[Workload::ScreenPositions];
    Workload::OutputBuffer& texcoords = outputBuffers[Workload::TextureCoordinates];
    Workload::OutputBuffer& colors = outputBuffers[Workload::Colors];
    // Outputs smaller than the workload's vertices (a buffer the device refused) bound what is drawn.
    const uint64_t capacity = std::min({positions.capacity / positionBytes, texcoords.capacity / texcoordBytes,
                                        colors.capacity / colorBytes});
    // The capacity is the smallest of the three outputs in whole vertices, so with room for 100
    // positions, 80 texture coordinates and 100 colours no more than 80 vertices are processed.
    const uint64_t total = std::min<uint64_t>(drawData.vertexCount(), capacity);
    // The position buffer's written size stands for all three outputs, which works because they
    // grow by the same vertex count below.
    vertexStart = static_cast<uint32_t>(positions.written / positionBytes);
    // The comparison guards the unsigned subtraction: with 100 vertices held and room for 80 the
    // count is 0 and does not wrap round.
    vertexCount = total > vertexStart ? static_cast<uint32_t>(total - vertexStart) : 0;
    prevFrameWeight = previousWeight;
    curFrameWeight = currentWeight;
    // Counted as written before the dispatch is recorded, so a second prepare without a reset
    // starts after these vertices.
    positions.written += vertexCount * positionBytes;
    texcoords.written += vertexCount * texcoordBytes;
    colors.written += vertexCount * colorBytes;

    ferrin::RenderDescriptorSet* set = processSet.get();
    if (set != nullptr) {
        bindFormatted(set, processSet.srcPos, bufferPairs[0]);
        bindFormatted(set, processSet.srcVel, bufferPairs[1]);
        bindFormatted(set, processSet.srcTc, bufferPairs[2]);
        bindFormatted(set, processSet.srcTcVel, bufferPairs[3]);
        // Colour and normal are two views of the same buffer pair, told apart by the last
        // argument.
        bindFormatted(set, processSet.srcCol, bufferPairs[4], 0);
        bindFormatted(set, processSet.srcNorm, bufferPairs[4], 1);
        bindFormatted(set, processSet.srcViewProjIndices, bufferPairs[5]);
        bindFormatted(set, processSet.srcWorldIndices, bufferPairs[6]);
        bindFormatted(set, processSet.srcFogIndices, bufferPairs[7]);
        bindFormatted(set, processSet.srcLightIndices, bufferPairs[8]);
        bindFormatted(set, processSet.srcLightCounts, bufferPairs[9]);
        bindFormatted(set, processSet.srcLookAtIndices, bufferPairs[10]);
        bindStructured(set, processSet.rspViewportVector, bufferPairs[19].destinationBuffer.get(), sizeof(Viewport));
        bindStructured(set, processSet.rspFogVector, bufferPairs[20].destinationBuffer.get(), sizeof(FogRecord));
        bindStructured(set, processSet.rspLightVector, bufferPairs[21].destinationBuffer.get(), sizeof(RSPLight));
        bindStructured(set, processSet.rspLookAtVector, bufferPairs[22].destinationBuffer.get(), sizeof(LookAt));
        // The view-projection matrices are pair 24 and the world matrices pair 23, against the
        // order of the lines here.
        bindStructured(set, processSet.viewProjTransforms, bufferPairs[24].destinationBuffer.get(), sizeof(Matrix4));
        bindStructured(set, processSet.worldTransforms, bufferPairs[23].destinationBuffer.get(), sizeof(Matrix4));
        bindStructured(set, processSet.dstPos, positions.buffer.get(), positionBytes);
        bindStructured(set, processSet.dstTc, texcoords.buffer.get(), texcoordBytes);
        bindStructured(set, processSet.dstCol, colors.buffer.get(), colorBytes);
    }

    // Two words make one record, so 6 words give 3 changes; an odd word at the end is not counted.
    modifyCount = static_cast<uint32_t>(drawData.modifyPositions.size() * sizeof(uint32_t) / modifyRecordBytes);
    if (modifySet.get() != nullptr) {
        bindFormatted(modifySet.get(), modifySet.srcModifyPos, bufferPairs[12]);
        bindStructured(modifySet.get(), modifySet.screenPos, positions.buffer.get(), positionBytes);
    }
}

void DrawDataComputeStage::record(RenderWorker* worker, const ShaderLibrary& library,
                                  const OutputBuffers& outputs) const {
    ferrin::RenderCommandList& list = *worker->commandList;
    namespace RenderBarrierStage = ferrin::RenderBarrierStage;
    namespace RenderBufferAccess = ferrin::RenderBufferAccess;
    if (vertexCount > 0) {
        ferrin::RenderBufferBarrier barriers[3];
        const uint32_t indices[3] = {Workload::ScreenPositions, Workload::TextureCoordinates, Workload::Colors};
        for (uint32_t i = 0; i < 3; ++i) barriers[i] = {outputs[indices[i]].buffer.get(), RenderBufferAccess::WRITE};
        list.barriers(RenderBarrierStage::COMPUTE, barriers, 3, nullptr, 0);
        const FixedPipeline& pass = library.rspProcess;
        list.setPipeline(pass.pipeline.get());
        list.setComputePipelineLayout(pass.pipelineLayout.get());
        const RSPProcessCB constants{vertexStart, vertexCount, prevFrameWeight, curFrameWeight};
        list.setComputePushConstants(0, &constants, 0, sizeof(constants));
        list.setComputeDescriptorSet(processSet.get(), 0);
        list.dispatch(groupsFor(vertexCount), 1, 1);
        // The same three barriers are turned round to hand the results to the graphics stage for
        // reading.
        for (ferrin::RenderBufferBarrier& barrier : barriers) barrier.access = RenderBufferAccess::READ;
        list.barriers(RenderBarrierStage::GRAPHICS, barriers, 3, nullptr, 0);
    }
    // Runs after the vertex pass because both write the screen positions, and the vertex pass
    // would overwrite the changes. The barrier back to compute writing also makes this pass wait
    // for the first one's results.
    if (modifyCount > 0) {
        ferrin::RenderBufferBarrier barrier{outputs[Workload::ScreenPositions].buffer.get(), RenderBufferAccess::WRITE};
        list.barriers(RenderBarrierStage::COMPUTE, &barrier, 1, nullptr, 0);
        const FixedPipeline& pass = library.rspModify;
        list.setPipeline(pass.pipeline.get());
        list.setComputePipelineLayout(pass.pipelineLayout.get());
        const RSPModifyCB constants{modifyCount};
        list.setComputePushConstants(0, &constants, 0, sizeof(constants));
        list.setComputeDescriptorSet(modifySet.get(), 0);
        list.dispatch(groupsFor(modifyCount), 1, 1);
        barrier.access = RenderBufferAccess::READ;
        list.barriers(RenderBarrierStage::GRAPHICS, &barrier, 1, nullptr, 0);
    }
}

} // namespace Lumara
