/*
 * Splits the world pass in two: prepare works out the vertex range, reserves room in the outputs
 * and fills the descriptor set, and record dispatches over that range. The push constants and the
 * descriptor set carry the result from one to the other, so record acts on the latest prepare. A
 * vertex count of 0 is the signal that there is nothing to run.
 */
#include "lumara/frame/rsp_world_stage.h"

#include "ferrin/render_command_list.h"
#include "lumara/frame/compute_bindings.h"
#include "lumara/frame/matrix4.h"
#include "lumara/shaders/shader_library.h"

#include <algorithm>

namespace Lumara {

namespace {

// Bytes per vertex of each world output.
constexpr uint64_t outputBytes = 16;

// Indices into the workload's buffer pairs; the matrix pairs are named in the class.
constexpr uint32_t positionPair = 0;
constexpr uint32_t velocityPair = 1;
constexpr uint32_t colorPair = 4; // its second view reads the bytes signed: the normals
constexpr uint32_t worldIndexPair = 6;
constexpr uint32_t normalView = 1;

// The three outputs that grow together in prepare and share the barriers in record.
constexpr uint32_t outputIndices[3] = {Workload::WorldPositions, Workload::WorldNormals, Workload::WorldVelocities};

} // namespace

RSPWorldStage::RSPWorldStage(ferrin::RenderDevice* device)
    : descriptorSet(std::make_unique<RSPWorldDescriptorSet>(device)) {}

void RSPWorldStage::prepare(const Context& context) {
    const BufferPairs& pairs = *context.bufferPairs;
    OutputBuffers& outputs = *context.outputBuffers;
    Workload::OutputBuffer& positions = outputs[Workload::WorldPositions];
    Workload::OutputBuffer& normals = outputs[Workload::WorldNormals];
    Workload::OutputBuffer& velocities = outputs[Workload::WorldVelocities];

    bool buffersPresent = positions.buffer && normals.buffer && velocities.buffer;
    for (uint32_t pair : {positionPair, velocityPair, colorPair, worldIndexPair, worldMatsPair, prevWorldMatsPair,
                          invTWorldMatsPair}) {
        buffersPresent = buffersPresent && pairs[pair].destinationBuffer != nullptr;
    }
    // The smallest output sets the limit, so that one vertex index is valid in all three.
    const uint64_t capacity =
        std::min({positions.capacity, normals.capacity, velocities.capacity}) / outputBytes;
    // With a buffer missing the total is 0, which makes the count below 0 whatever the start.
    const uint64_t total = buffersPresent ? std::min<uint64_t>(context.drawData->vertexCount(), capacity) : 0;
    // The positions' written size gives the start for all three outputs, since the loop below
    // advances them by equal amounts.
    const uint64_t start = positions.written / outputBytes;
    pushConstants.vertexStart = static_cast<uint32_t>(start);
    // With 1000 vertices and 9600 bytes written, the start is 600 and the count 400. If the
    // outputs hold only 800 vertices, the count is 200. The comparison keeps the unsigned
    // subtraction from wrapping when the outputs already hold the total.
    pushConstants.vertexCount = total > start ? static_cast<uint32_t>(total - start) : 0;
    pushConstants.prevFrameWeight = context.previousWeight;
    pushConstants.curFrameWeight = context.currentWeight;
    // Moves the written sizes on at once, so that the next prepare starts after these vertices,
    // before the pass itself has run.
    for (uint32_t index : outputIndices) outputs[index].written += pushConstants.vertexCount * outputBytes;

    ferrin::RenderDescriptorSet* set = descriptorSet->get();
    // Bindings of an earlier prepare may remain in the set here; record tests the same two
    // conditions and does not use them.
    if (set == nullptr || pushConstants.vertexCount == 0) return;
    const RSPWorldDescriptorSet& d = *descriptorSet;
    bindFormatted(set, d.srcPos, pairs[positionPair]);
    bindFormatted(set, d.srcVel, pairs[velocityPair]);
    // The normals share the colour pair's bytes and differ only in the view chosen.
    bindFormatted(set, d.srcNorm, pairs[colorPair], normalView);
    bindFormatted(set, d.srcIndices, pairs[worldIndexPair]);
    bindStructured(set, d.worldMats, pairs[worldMatsPair].destinationBuffer.get(), sizeof(Matrix4));
    bindStructured(set, d.invTWorldMats, pairs[invTWorldMatsPair].destinationBuffer.get(), sizeof(Matrix4));
    bindStructured(set, d.prevWorldMats, pairs[prevWorldMatsPair].destinationBuffer.get(), sizeof(Matrix4));
    bindStructured(set, d.dstPos, positions.buffer.get(), outputBytes);
    bindStructured(set, d.dstNorm, normals.buffer.get(), outputBytes);
    bindStructured(set, d.dstVel, velocities.buffer.get(), outputBytes);
}

void RSPWorldStage::record(RenderWorker* worker, const ShaderLibrary& library, const OutputBuffers& outputs) const {
    // Mirrors the early return of prepare, so a dispatch finds its buffers bound.
    if (pushConstants.vertexCount == 0 || descriptorSet->get() == nullptr) return;
    ferrin::RenderCommandList& list = *worker->commandList;
    ferrin::RenderBufferBarrier barriers[3];
    for (uint32_t i = 0; i < 3; ++i) {
        barriers[i] = {outputs[outputIndices[i]].buffer.get(), ferrin::RenderBufferAccess::WRITE};
    }
    // Puts the outputs into write access before the shader stores to them.
    list.barriers(ferrin::RenderBarrierStage::COMPUTE, barriers, 3, nullptr, 0);
    const FixedPipeline& pass = library.rspWorld;
    list.setPipeline(pass.pipeline.get());
    list.setComputePipelineLayout(pass.pipelineLayout.get());
    list.setComputePushConstants(0, &pushConstants, 0, sizeof(pushConstants));
    list.setComputeDescriptorSet(descriptorSet->get(), 0);
    // Rounds up to whole groups: 64 vertices take 1 group, 65 take 2. The push constants carry the
    // exact count beside it.
    list.dispatch((pushConstants.vertexCount + groupSize - 1) / groupSize, 1, 1);
    // The same three barriers, turned to read access, make later compute work see the finished
    // writes.
    for (ferrin::RenderBufferBarrier& barrier : barriers) barrier.access = ferrin::RenderBufferAccess::READ;
    list.barriers(ferrin::RenderBarrierStage::COMPUTE, barriers, 3, nullptr, 0);
}

} // namespace Lumara
