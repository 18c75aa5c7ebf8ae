// A command list: records into one platform command buffer between begin and end. Resources change
// state only through barriers; a framebuffer's render pass begins at the first draw or clear after
// setFramebuffer and stays open until the list changes framebuffer, records barriers or copies, or
// ends.
#pragma once

#include "ferrin/render_enums.h"
#include "ferrin/render_forward.h"
#include "ferrin/render_records.h"

#include <cstdint>

namespace ferrin {

class RenderCommandList {
public:
    virtual ~RenderCommandList() = default;

    // Resets the list and starts recording.
    virtual void begin() = 0;
    // Finishes recording (closing an open render pass); forgets the framebuffer and the pipeline layouts.
    virtual void end() = 0;
    // Moves each resource from the state it remembers to the given RenderBarrierStage set (and a
    // texture to its new layout). Both counts 0 records nothing.
    virtual void barriers(std::uint32_t stages, const RenderBufferBarrier* bufferBarriers,
                          std::uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                          std::uint32_t textureBarriersCount) = 0;
    virtual void dispatch(std::uint32_t threadGroupCountX, std::uint32_t threadGroupCountY,
                          std::uint32_t threadGroupCountZ) = 0;
    virtual void traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                           RenderBufferReference shaderBindingTable,
                           const RenderShaderBindingGroupsInfo& shaderBindingGroupsInfo) = 0;
    virtual void drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                               std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) = 0;
    virtual void drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                                      std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                                      std::uint32_t startInstanceLocation) = 0;
    // Binds the pipeline at the bind point of its type.
    virtual void setPipeline(const RenderPipeline* pipeline) = 0;
    // In the push-constant operations rangeIndex selects a range of the bound layout, offset is added
    // to the range's offset, and size 0 means the range's whole size.
    virtual void setComputePipelineLayout(const RenderPipelineLayout* layout) = 0;
    virtual void setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                         std::uint32_t size) = 0;
    virtual void setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) = 0;
    virtual void setGraphicsPipelineLayout(const RenderPipelineLayout* layout) = 0;
    virtual void setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                          std::uint32_t size) = 0;
    virtual void setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) = 0;
    // Direct3D 12's root descriptors; the Vulkan back end does nothing.
    virtual void setGraphicsRootDescriptor(RenderBufferReference bufferReference,
                                           std::uint32_t rootDescriptorIndex) = 0;
    virtual void setRaytracingPipelineLayout(const RenderPipelineLayout* layout) = 0;
    virtual void setRaytracingPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                            std::uint32_t size) = 0;
    virtual void setRaytracingDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) = 0;
    virtual void setIndexBuffer(const RenderIndexBufferView* view) = 0;
    // inputSlots may be null when viewCount is 0.
    virtual void setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views,
                                  std::uint32_t viewCount, const RenderInputSlot* inputSlots) = 0;
    virtual void setViewports(const RenderViewport* viewports, std::uint32_t count) = 0;
    virtual void setScissors(const RenderRect* rects, std::uint32_t count) = 0;
    // The target of later draws and clears; null unsets it.
    virtual void setFramebuffer(const RenderFramebuffer* framebuffer) = 0;
    // For pipelines created with dynamicDepthBias.
    virtual void setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) = 0;
    // Within the rectangles, or the whole framebuffer when the count is 0.
    virtual void clearColor(std::uint32_t attachmentIndex, RenderColor colorValue,
                            const RenderRect* clearRects, std::uint32_t clearRectsCount) = 0;
    // At least one of clearDepth and clearStencil is set.
    virtual void clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                            const RenderRect* clearRects, std::uint32_t clearRectsCount) = 0;
    virtual void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                                  std::uint64_t size) = 0;
    // srcBox may be null (the whole source).
    virtual void copyTextureRegion(const RenderTextureCopyLocation& dstLocation,
                                   const RenderTextureCopyLocation& srcLocation, std::uint32_t dstX,
                                   std::uint32_t dstY, std::uint32_t dstZ, const RenderBox* srcBox) = 0;
    virtual void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) = 0;
    virtual void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    // A multisampled texture into a single-sampled one.
    virtual void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    // srcRect null: all of the source.
    virtual void resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                                      const RenderTexture* srcTexture, const RenderRect* srcRect,
                                      RenderResolveMode resolveMode) = 0;
    virtual void buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                    RenderBufferReference scratchBuffer,
                                    const RenderBottomLevelASBuildInfo& buildInfo) = 0;
    virtual void buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                 RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                 const RenderTopLevelASBuildInfo& buildInfo) = 0;
    // The contents need not be kept (Direct3D 12; the Vulkan back end does nothing).
    virtual void discardTexture(const RenderTexture* texture) = 0;
    virtual void resetQueryPool(const RenderQueryPool* queryPool, std::uint32_t queryFirstIndex,
                                std::uint32_t queryCount) = 0;
    // A timestamp once all earlier work has finished.
    virtual void writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) = 0;
};

} // namespace ferrin
