/*
 * Stores the calls made on a command list as entries that a test can read back: a name, the
 * objects involved, and the numbers as 64-bit values. Nearly all calls go through record, which
 * also reports one made while the list is not open; begin and end switch that state and check
 * their own order. No data is copied between resources and nothing is drawn here, though barriers
 * does update the layout of recording textures at once. Objects are kept as plain pointers, so the
 * list does not keep them alive. Misuse goes to the journal, and no early return follows it.
 */
#include "tests/support/recording_command_list.h"

#include "tests/support/recording_texture.h"

#include <bit>

namespace ferrin_recording {

namespace {

// Keeps the exact bits of a float in the low half of the value: 1.0f becomes 0x3F80'0000. A plain
// conversion to an integer would turn 0.5f into 0, and here 0.0f and -0.0f stay distinct.
std::uint64_t bitsOf(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

} // namespace

// Appends one entry and returns it so that the caller can add what does not fit the two lists.
// Callers finish with the reference before they record again, since a later append or begin may
// invalidate it.
RecordedCommand& RecordingCommandList::record(std::string name, std::vector<const void*> objects,
                                              std::vector<std::uint64_t> values) {
    // Must come before the name is moved from below, as the message is built from it.
    if (!recording_) journal_.fault(name + ": recorded into a command list that is not open");
    RecordedCommand& command = commands_.emplace_back();
    command.name = std::move(name);
    command.objects = std::move(objects);
    command.values = std::move(values);
    return command;
}

// Copies the names in recording order, so a test can compare a whole sequence at once.
std::vector<std::string> RecordingCommandList::commandNames() const {
    std::vector<std::string> names;
    for (const RecordedCommand& command : commands_) names.push_back(command.name);
    return names;
}

void RecordingCommandList::begin() {
    if (recording_) journal_.fault("begin: the command list is already open");
    // A new recording drops the commands of the previous one, so a test has to read them before
    // the list is begun again.
    commands_.clear();
    // Unlike recording_, this is not reset by end, so it still tells that the list was begun at
    // some time.
    begun_ = true;
    recording_ = true;
}

void RecordingCommandList::end() {
    if (!recording_) journal_.fault("end: the command list is not open");
    // The commands stay in place, readable until the next begin.
    recording_ = false;
}

void RecordingCommandList::barriers(std::uint32_t stages, const ferrin::RenderBufferBarrier* bufferBarriers,
                                    std::uint32_t bufferBarriersCount,
                                    const ferrin::RenderTextureBarrier* textureBarriers,
                                    std::uint32_t textureBarriersCount) {
    // The stages are the only number; the barriers themselves are copied into the entry, so the
    // caller's arrays may go away after the call.
    RecordedCommand& command = record("barriers", {}, {stages});
    command.bufferBarriers.assign(bufferBarriers, bufferBarriers + bufferBarriersCount);
    command.textureBarriers.assign(textureBarriers, textureBarriers + textureBarriersCount);
    for (const ferrin::RenderBufferBarrier& barrier : command.bufferBarriers) {
        if (barrier.buffer == nullptr) journal_.fault("barriers: a missing buffer");
    }
    // The layout changes when the barrier is recorded, not when the list is executed. If one call
    // names a texture twice, the later barrier decides. The cast gives null for a missing texture
    // or one of another class, and such a barrier is only recorded.
    for (const ferrin::RenderTextureBarrier& barrier : command.textureBarriers) {
        if (auto* texture = dynamic_cast<RecordingTexture*>(barrier.texture))
            texture->layout = barrier.layout;
    }
}

void RecordingCommandList::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    record("dispatch", {}, {x, y, z});
}

void RecordingCommandList::traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                     ferrin::RenderBufferReference shaderBindingTable,
                                     const ferrin::RenderShaderBindingGroupsInfo&) {
    // The table's offset follows the three dimensions as the fourth value; the group information
    // is not kept.
    record("traceRays", {shaderBindingTable.buffer}, {width, height, depth, shaderBindingTable.offset});
}

void RecordingCommandList::drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                                         std::uint32_t startVertexLocation,
                                         std::uint32_t startInstanceLocation) {
    record("drawInstanced", {},
           {vertexCountPerInstance, instanceCount, startVertexLocation, startInstanceLocation});
}

void RecordingCommandList::drawIndexedInstanced(std::uint32_t indexCountPerInstance,
                                                std::uint32_t instanceCount, std::uint32_t startIndexLocation,
                                                std::int32_t baseVertexLocation,
                                                std::uint32_t startInstanceLocation) {
    // The base vertex may be negative, so it is widened with its sign: -1 is stored as 64 set
    // bits, and a test must convert its expected value the same way.
    record("drawIndexedInstanced", {},
           {indexCountPerInstance, instanceCount, startIndexLocation,
            std::uint64_t(std::int64_t(baseVertexLocation)), startInstanceLocation});
}

void RecordingCommandList::setPipeline(const ferrin::RenderPipeline* pipeline) {
    record("setPipeline", {pipeline});
}

void RecordingCommandList::setComputePipelineLayout(const ferrin::RenderPipelineLayout* layout) {
    record("setComputePipelineLayout", {layout});
}

// Shared by the compute, graphics and raytracing variants, which differ only in the command name.
// The bytes are copied, so the caller may reuse its memory at once. The offset is only recorded:
// size bytes are read from the start of data, not from data + offset. With null data the entry
// keeps its size value but has no bytes.
void RecordingCommandList::pushConstants(const char* name, std::uint32_t rangeIndex, const void* data,
                                         std::uint32_t offset, std::uint32_t size) {
    RecordedCommand& command = record(name, {}, {rangeIndex, offset, size});
    if (data)
        command.data.assign(static_cast<const std::uint8_t*>(data),
                            static_cast<const std::uint8_t*>(data) + size);
}

void RecordingCommandList::setComputePushConstants(std::uint32_t rangeIndex, const void* data,
                                                   std::uint32_t offset, std::uint32_t size) {
    pushConstants("setComputePushConstants", rangeIndex, data, offset, size);
}

void RecordingCommandList::setComputeDescriptorSet(ferrin::RenderDescriptorSet* descriptorSet,
                                                   std::uint32_t setIndex) {
    record("setComputeDescriptorSet", {descriptorSet}, {setIndex});
}

void RecordingCommandList::setGraphicsPipelineLayout(const ferrin::RenderPipelineLayout* layout) {
    record("setGraphicsPipelineLayout", {layout});
}

void RecordingCommandList::setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data,
                                                    std::uint32_t offset, std::uint32_t size) {
    pushConstants("setGraphicsPushConstants", rangeIndex, data, offset, size);
}

void RecordingCommandList::setGraphicsDescriptorSet(ferrin::RenderDescriptorSet* descriptorSet,
                                                    std::uint32_t setIndex) {
    record("setGraphicsDescriptorSet", {descriptorSet}, {setIndex});
}

void RecordingCommandList::setGraphicsRootDescriptor(ferrin::RenderBufferReference bufferReference,
                                                     std::uint32_t rootDescriptorIndex) {
    record("setGraphicsRootDescriptor", {bufferReference.buffer},
           {bufferReference.offset, rootDescriptorIndex});
}

void RecordingCommandList::setRaytracingPipelineLayout(const ferrin::RenderPipelineLayout* layout) {
    record("setRaytracingPipelineLayout", {layout});
}

void RecordingCommandList::setRaytracingPushConstants(std::uint32_t rangeIndex, const void* data,
                                                      std::uint32_t offset, std::uint32_t size) {
    pushConstants("setRaytracingPushConstants", rangeIndex, data, offset, size);
}

void RecordingCommandList::setRaytracingDescriptorSet(ferrin::RenderDescriptorSet* descriptorSet,
                                                      std::uint32_t setIndex) {
    record("setRaytracingDescriptorSet", {descriptorSet}, {setIndex});
}

void RecordingCommandList::setIndexBuffer(const ferrin::RenderIndexBufferView* view) {
    // A null view is recorded with neither objects nor values, which sets it apart from a view
    // whose buffer pointer is null: that one still has one object and three values.
    if (view == nullptr) {
        record("setIndexBuffer");
        return;
    }
    record("setIndexBuffer", {view->buffer.buffer},
           {view->buffer.offset, view->size, std::uint64_t(view->format)});
}

void RecordingCommandList::setVertexBuffers(std::uint32_t startSlot,
                                            const ferrin::RenderVertexBufferView* views,
                                            std::uint32_t viewCount,
                                            const ferrin::RenderInputSlot* inputSlots) {
    // The values start with the slot and the count, followed by each view's offset and size and,
    // if input slots were given, its stride. Two views thus make 8 values with strides and 6
    // without, so a reader has to know which form was used. The buffers go to objects, one per
    // view and in the same order, null ones included.
    RecordedCommand& command = record("setVertexBuffers", {}, {startSlot, viewCount});
    for (std::uint32_t i = 0; i < viewCount; ++i) {
        command.objects.push_back(views[i].buffer.buffer);
        command.values.insert(command.values.end(), {views[i].buffer.offset, views[i].size});
        if (inputSlots) command.values.push_back(inputSlots[i].stride);
    }
}

void RecordingCommandList::setViewports(const ferrin::RenderViewport* viewports, std::uint32_t count) {
    // The count comes first, then six values per viewport, so viewport i starts at index 1 + 6 *
    // i; two viewports make 13 values.
    RecordedCommand& command = record("setViewports", {}, {count});
    for (std::uint32_t i = 0; i < count; ++i) {
        const ferrin::RenderViewport& v = viewports[i];
        command.values.insert(command.values.end(),
                              {bitsOf(v.x), bitsOf(v.y), bitsOf(v.width), bitsOf(v.height),
                               bitsOf(v.minDepth), bitsOf(v.maxDepth)});
    }
}

void RecordingCommandList::setScissors(const ferrin::RenderRect* rects, std::uint32_t count) {
    // The count comes first, then left, top, right and bottom of each rectangle, so rectangle i
    // starts at index 1 + 4 * i. Edges are signed and widened with their sign: -8 is stored as
    // 0xFFFF'FFFF'FFFF'FFF8.
    RecordedCommand& command = record("setScissors", {}, {count});
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::int32_t edge : {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom}) {
            command.values.push_back(std::uint64_t(std::int64_t(edge)));
        }
    }
}

void RecordingCommandList::setFramebuffer(const ferrin::RenderFramebuffer* framebuffer) {
    record("setFramebuffer", {framebuffer});
}

void RecordingCommandList::setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) {
    // All three are bit patterns, to be compared with bitsOf of the expected floats.
    record("setDepthBias", {}, {bitsOf(depthBias), bitsOf(depthBiasClamp), bitsOf(slopeScaledDepthBias)});
}

// Of the rectangles only the count is kept, as the last value; the pointer is not read, so null is
// fine here.
void RecordingCommandList::clearColor(std::uint32_t attachmentIndex, ferrin::RenderColor colorValue,
                                      const ferrin::RenderRect*, std::uint32_t clearRectsCount) {
    record("clearColor", {},
           {attachmentIndex, bitsOf(colorValue.r), bitsOf(colorValue.g), bitsOf(colorValue.b),
            bitsOf(colorValue.a), clearRectsCount});
}

void RecordingCommandList::clearDepth(bool clearDepth, bool clearStencil, float depthValue,
                                      std::uint32_t stencilValue, const ferrin::RenderRect*,
                                      std::uint32_t clearRectsCount) {
    // A call that clears nothing is reported and then goes on to be recorded like the others.
    if (!clearDepth && !clearStencil) journal_.fault("clearDepth: clears neither depth nor stencil");
    // The two flags become 0 or 1 ahead of the depth bits and the stencil value.
    record("clearDepth", {}, {clearDepth, clearStencil, bitsOf(depthValue), stencilValue, clearRectsCount});
}

// Destination comes before source in both lists: objects[0] and values[0] describe where the copy
// goes, objects[1] and values[1] where it comes from, and values[2] is the size in bytes. The
// range is not compared with the buffers' sizes.
void RecordingCommandList::copyBufferRegion(ferrin::RenderBufferReference dstBuffer,
                                            ferrin::RenderBufferReference srcBuffer, std::uint64_t size) {
    if (dstBuffer.buffer == nullptr || srcBuffer.buffer == nullptr)
        journal_.fault("copyBufferRegion: a missing buffer");
    record("copyBufferRegion", {dstBuffer.buffer, srcBuffer.buffer},
           {dstBuffer.offset, srcBuffer.offset, size});
}

void RecordingCommandList::copyTextureRegion(const ferrin::RenderTextureCopyLocation& dstLocation,
                                             const ferrin::RenderTextureCopyLocation& srcLocation,
                                             std::uint32_t dstX, std::uint32_t dstY, std::uint32_t dstZ,
                                             const ferrin::RenderBox* srcBox) {
    // The fourth value tells whether a source box was given. Without one there are 4 values; with
    // one, its six edges follow, making 10. The resources are found in copyLocations, destination
    // first, and objects stays empty.
    RecordedCommand& command = record("copyTextureRegion", {}, {dstX, dstY, dstZ, srcBox != nullptr});
    command.copyLocations = {dstLocation, srcLocation};
    if (srcBox) {
        command.values.insert(command.values.end(), {srcBox->left, srcBox->top, srcBox->front, srcBox->right,
                                                     srcBox->bottom, srcBox->back});
    }
}

void RecordingCommandList::copyBuffer(const ferrin::RenderBuffer* dstBuffer,
                                      const ferrin::RenderBuffer* srcBuffer) {
    // A copy of the whole buffer has no offsets or size, so the entry has no values.
    record("copyBuffer", {dstBuffer, srcBuffer});
}

void RecordingCommandList::copyTexture(const ferrin::RenderTexture* dstTexture,
                                       const ferrin::RenderTexture* srcTexture) {
    record("copyTexture", {dstTexture, srcTexture});
}

void RecordingCommandList::resolveTexture(const ferrin::RenderTexture* dstTexture,
                                          const ferrin::RenderTexture* srcTexture) {
    record("resolveTexture", {dstTexture, srcTexture});
}

void RecordingCommandList::resolveTextureRegion(const ferrin::RenderTexture* dstTexture, std::uint32_t dstX,
                                                std::uint32_t dstY, const ferrin::RenderTexture* srcTexture,
                                                const ferrin::RenderRect*,
                                                ferrin::RenderResolveMode resolveMode) {
    // The source rectangle is dropped: the entry shows the target position and the mode, but not
    // which part was read.
    record("resolveTextureRegion", {dstTexture, srcTexture}, {dstX, dstY, std::uint64_t(resolveMode)});
}

void RecordingCommandList::buildBottomLevelAS(
    const ferrin::RenderAccelerationStructure* dstAccelerationStructure,
    ferrin::RenderBufferReference scratchBuffer, const ferrin::RenderBottomLevelASBuildInfo& buildInfo) {
    // Only the mesh and primitive counts are taken from the build information; the meshes
    // themselves are not kept.
    record("buildBottomLevelAS", {dstAccelerationStructure, scratchBuffer.buffer},
           {scratchBuffer.offset, buildInfo.meshCount, buildInfo.primitiveCount});
}

void RecordingCommandList::buildTopLevelAS(
    const ferrin::RenderAccelerationStructure* dstAccelerationStructure,
    ferrin::RenderBufferReference scratchBuffer, ferrin::RenderBufferReference instancesBuffer,
    const ferrin::RenderTopLevelASBuildInfo& buildInfo) {
    // The buffer offsets follow the order of the buffers in objects, scratch before instances, and
    // the instance count comes last.
    record("buildTopLevelAS", {dstAccelerationStructure, scratchBuffer.buffer, instancesBuffer.buffer},
           {scratchBuffer.offset, instancesBuffer.offset, buildInfo.instanceCount});
}

void RecordingCommandList::discardTexture(const ferrin::RenderTexture* texture) {
    record("discardTexture", {texture});
}

void RecordingCommandList::resetQueryPool(const ferrin::RenderQueryPool* queryPool,
                                          std::uint32_t queryFirstIndex, std::uint32_t queryCount) {
    // The values are a first index and a count, not an end: 4 and 2 stand for queries 4 and 5.
    record("resetQueryPool", {queryPool}, {queryFirstIndex, queryCount});
}

void RecordingCommandList::writeTimestamp(const ferrin::RenderQueryPool* queryPool,
                                          std::uint32_t queryIndex) {
    // No time is taken here; the entry only shows which query of the pool was to be written, and
    // its place among the commands shows when.
    record("writeTimestamp", {queryPool}, {queryIndex});
}

} // namespace ferrin_recording
