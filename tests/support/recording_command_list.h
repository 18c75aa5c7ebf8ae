// Command lists of the recording device: each keeps a log of what was recorded since its last begin.
// Texture barriers also move the texture's remembered layout at once.
#pragma once

#include "ferrin/render_command_list.h"
#include "ferrin/render_records.h"
#include "tests/support/recording_journal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ferrin_recording {

// One recorded command: its operation's name and its arguments in order, split by kind.
struct RecordedCommand {
    // executeCommands picks its action by comparing this text exactly. A command under an
    // unmatched name stays in the log but does nothing when the list is executed.
    std::string name;                  // the operation, as the interface names it ("copyBufferRegion")
    // The pointers are borrowed, so the objects must still exist when the list is executed. The
    // executor casts them straight back to interface pointers, so an interface pointer, not one to
    // the recording class, must be stored here.
    std::vector<const void*> objects;  // render objects and locations it names (null where none)
    // Position gives a number its meaning. For copyBufferRegion the executor reads the destination
    // offset, the source offset and then the size. For writeTimestamp it reads the query index
    // from the first entry.
    std::vector<std::uint64_t> values; // its numbers: offsets, sizes, counts, indices, stage bits, ...
    std::vector<ferrin::RenderBufferBarrier> bufferBarriers;
    std::vector<ferrin::RenderTextureBarrier> textureBarriers;
    // The executor reads entries 0 and 1 of a copyTextureRegion command without checking the
    // length, so both must be present.
    std::vector<ferrin::RenderTextureCopyLocation> copyLocations; // destination, then source
    std::vector<std::uint8_t> data;                               // push-constant bytes
};

// Recording and effect are separate steps. The calls made here fill the log, and
// RecordingDevice::execute later walks it for the copies and timestamps. Draws, dispatches,
// clears, resolves and acceleration structure builds have no branch in the executor, so a test can
// check that they were asked for but finds no pixels or results from them.
class RecordingCommandList final : public ferrin::RenderCommandList {
public:
    // The journal is held by reference and is written to again in the destructor, so it must
    // outlive the list.
    RecordingCommandList(RecordingJournal& journal, ferrin::RenderCommandListType listType)
        : type(listType), journal_(journal) {}
    ~RecordingCommandList() override { journal_.event("release commandList"); }

    void begin() override;
    void end() override;
    // Executing the list skips barriers, so the order in which lists are submitted has no
    // influence on a texture's remembered layout.
    void barriers(std::uint32_t stages, const ferrin::RenderBufferBarrier* bufferBarriers,
                  std::uint32_t bufferBarriersCount, const ferrin::RenderTextureBarrier* textureBarriers,
                  std::uint32_t textureBarriersCount) override;
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override;
    void traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                   ferrin::RenderBufferReference shaderBindingTable,
                   const ferrin::RenderShaderBindingGroupsInfo& shaderBindingGroupsInfo) override;
    void drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                       std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) override;
    void drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                              std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                              std::uint32_t startInstanceLocation) override;
    void setPipeline(const ferrin::RenderPipeline* pipeline) override;
    void setComputePipelineLayout(const ferrin::RenderPipelineLayout* layout) override;
    // The compute, graphics and raytracing variants take the same four arguments. The private
    // pushConstants takes these plus a name, which is what tells the bind points apart in the log.
    void setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                 std::uint32_t size) override;
    void setComputeDescriptorSet(ferrin::RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setGraphicsPipelineLayout(const ferrin::RenderPipelineLayout* layout) override;
    void setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                  std::uint32_t size) override;
    void setGraphicsDescriptorSet(ferrin::RenderDescriptorSet* descriptorSet,
                                  std::uint32_t setIndex) override;
    void setGraphicsRootDescriptor(ferrin::RenderBufferReference bufferReference,
                                   std::uint32_t rootDescriptorIndex) override;
    void setRaytracingPipelineLayout(const ferrin::RenderPipelineLayout* layout) override;
    void setRaytracingPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                    std::uint32_t size) override;
    void setRaytracingDescriptorSet(ferrin::RenderDescriptorSet* descriptorSet,
                                    std::uint32_t setIndex) override;
    void setIndexBuffer(const ferrin::RenderIndexBufferView* view) override;
    void setVertexBuffers(std::uint32_t startSlot, const ferrin::RenderVertexBufferView* views,
                          std::uint32_t viewCount, const ferrin::RenderInputSlot* inputSlots) override;
    void setViewports(const ferrin::RenderViewport* viewports, std::uint32_t count) override;
    void setScissors(const ferrin::RenderRect* rects, std::uint32_t count) override;
    void setFramebuffer(const ferrin::RenderFramebuffer* framebuffer) override;
    void setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) override;
    void clearColor(std::uint32_t attachmentIndex, ferrin::RenderColor colorValue,
                    const ferrin::RenderRect* clearRects, std::uint32_t clearRectsCount) override;
    void clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                    const ferrin::RenderRect* clearRects, std::uint32_t clearRectsCount) override;
    // Bounds are tested when the list is executed, not by the executor's caller: a region outside
    // either buffer becomes a journal fault and moves no bytes.
    void copyBufferRegion(ferrin::RenderBufferReference dstBuffer, ferrin::RenderBufferReference srcBuffer,
                          std::uint64_t size) override;
    // The executor expects the destination x, y and z in values 0 to 2 and a flag in value 3. If
    // the flag is nonzero, values 4 to 9 hold the box as left, top, front, right, bottom, back. If
    // it is zero, the whole source is copied.
    void copyTextureRegion(const ferrin::RenderTextureCopyLocation& dstLocation,
                           const ferrin::RenderTextureCopyLocation& srcLocation, std::uint32_t dstX,
                           std::uint32_t dstY, std::uint32_t dstZ, const ferrin::RenderBox* srcBox) override;
    // Takes effect at execution if both buffers have the same byte size, otherwise it is a fault.
    void copyBuffer(const ferrin::RenderBuffer* dstBuffer, const ferrin::RenderBuffer* srcBuffer) override;
    void copyTexture(const ferrin::RenderTexture* dstTexture,
                     const ferrin::RenderTexture* srcTexture) override;
    // Execution has no branch for either resolve, so it leaves the destination's bytes unchanged.
    void resolveTexture(const ferrin::RenderTexture* dstTexture,
                        const ferrin::RenderTexture* srcTexture) override;
    void resolveTextureRegion(const ferrin::RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                              const ferrin::RenderTexture* srcTexture, const ferrin::RenderRect* srcRect,
                              ferrin::RenderResolveMode resolveMode) override;
    void buildBottomLevelAS(const ferrin::RenderAccelerationStructure* dstAccelerationStructure,
                            ferrin::RenderBufferReference scratchBuffer,
                            const ferrin::RenderBottomLevelASBuildInfo& buildInfo) override;
    void buildTopLevelAS(const ferrin::RenderAccelerationStructure* dstAccelerationStructure,
                         ferrin::RenderBufferReference scratchBuffer,
                         ferrin::RenderBufferReference instancesBuffer,
                         const ferrin::RenderTopLevelASBuildInfo& buildInfo) override;
    void discardTexture(const ferrin::RenderTexture* texture) override;
    // Execution ignores this command, so it does not clear values that earlier timestamps stored
    // in the pool.
    void resetQueryPool(const ferrin::RenderQueryPool* queryPool, std::uint32_t queryFirstIndex,
                        std::uint32_t queryCount) override;
    // The value is assigned at execution from the device's clock, so it follows execution order,
    // not recording order.
    void writeTimestamp(const ferrin::RenderQueryPool* queryPool, std::uint32_t queryIndex) override;

    // The commands of the current (or last) recording, and their names alone.
    const std::vector<RecordedCommand>& commands() const { return commands_; }
    // Builds a new vector, which stays valid when the list is recorded again, unlike the reference
    // that commands() returns.
    std::vector<std::string> commandNames() const;
    // False both before the first begin and after end. Use isClosed to tell the two apart.
    bool isRecording() const { return recording_; }
    // Whether begin was ever called and end closed the last recording.
    bool isClosed() const { return begun_ && !recording_; }

    const ferrin::RenderCommandListType type;

private:
    // Returns the command by reference so that callers can fill the fields without a parameter
    // here: barriers, copy locations and data. Finish with the reference before recording another
    // command, because growing commands_ may move its entries.
    RecordedCommand& record(std::string name, std::vector<const void*> objects = {},
                            std::vector<std::uint64_t> values = {});
    void pushConstants(const char* name, std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                       std::uint32_t size);

    RecordingJournal& journal_;
    std::vector<RecordedCommand> commands_;
    // Needed beside recording_ because a list that was never begun is also not recording, yet must
    // not count as closed.
    bool begun_ = false;
    bool recording_ = false;
};

} // namespace ferrin_recording
