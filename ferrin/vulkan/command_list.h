// The Vulkan command list: one primary command buffer in a pool of its own. Barriers take their
// source stages and old layouts from what the resources remember; a framebuffer's render pass is
// opened by the first draw or clear and closed by barriers, copies, a new framebuffer or end.
#pragma once

#include "ferrin/render_command_list.h"
#include "ferrin/vulkan/graphics_pipeline_derivation.h"
#include "ferrin/vulkan/vulkan_includes.h"

namespace ferrin {

// Records draws, dispatches, ray tracing, copies, acceleration structure builds and queries into a
// Vulkan command buffer, behind the RenderCommandList interface. Recording runs from begin to end.
// The list remembers one pipeline layout per bind point, and Vulkan needs a layout to push
// constants or bind descriptor sets, so a bind point's layout must be set before either. The
// target framebuffer is remembered too and must be set before a draw or clear, since the render
// pass opens on it.
class VulkanCommandQueue;
class VulkanFramebuffer;
class VulkanPipelineLayout;

class VulkanCommandList final : public RenderCommandList {
public:
    // The list keeps a reference to the queue, so the queue must outlive it.
    explicit VulkanCommandList(VulkanCommandQueue& queue);
    ~VulkanCommandList() override;

    void begin() override;
    void end() override;
    // The stages argument gives only the destination side of the dependency, since the source side
    // comes from the resources.
    void barriers(std::uint32_t stages, const RenderBufferBarrier* bufferBarriers,
                  std::uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                  std::uint32_t textureBarriersCount) override;
    // Counts are in thread groups, not threads: covering 1920 x 1080 pixels with an 8 x 8 group
    // size takes 240 x 135 x 1. Vulkan accepts a dispatch only outside a render pass.
    void dispatch(std::uint32_t threadGroupCountX, std::uint32_t threadGroupCountY,
                  std::uint32_t threadGroupCountZ) override;
    void traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                   RenderBufferReference shaderBindingTable,
                   const RenderShaderBindingGroupsInfo& shaderBindingGroupsInfo) override;
    void drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                       std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) override;
    // The start index counts indices, not bytes. The base vertex is signed and is added to each
    // index before the vertex is fetched: index 5 with base 100 reads vertex 105.
    void drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                              std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                              std::uint32_t startInstanceLocation) override;
    void setPipeline(const RenderPipeline* pipeline) override;
    void setComputePipelineLayout(const RenderPipelineLayout* layout) override;
    // Vulkan requires the offset and size of a push constant update to be multiples of 4.
    void setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                 std::uint32_t size) override;
    void setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setGraphicsPipelineLayout(const RenderPipelineLayout* layout) override;
    void setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                  std::uint32_t size) override;
    void setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setGraphicsRootDescriptor(RenderBufferReference bufferReference,
                                   std::uint32_t rootDescriptorIndex) override;
    void setRaytracingPipelineLayout(const RenderPipelineLayout* layout) override;
    void setRaytracingPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                    std::uint32_t size) override;
    void setRaytracingDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setIndexBuffer(const RenderIndexBufferView* view) override;
    void setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views, std::uint32_t viewCount,
                          const RenderInputSlot* inputSlots) override;
    void setViewports(const RenderViewport* viewports, std::uint32_t count) override;
    void setScissors(const RenderRect* rects, std::uint32_t count) override;
    void setFramebuffer(const RenderFramebuffer* framebuffer) override;
    // The arguments run constant, clamp, slope, the same order as in vkCmdSetDepthBias.
    void setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) override;
    void clearColor(std::uint32_t attachmentIndex, RenderColor colorValue, const RenderRect* clearRects,
                    std::uint32_t clearRectsCount) override;
    // The two flags select the aspects separately, so depth can be cleared while stencil keeps its
    // contents, and the other way round.
    void clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                    const RenderRect* clearRects, std::uint32_t clearRectsCount) override;
    void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                          std::uint64_t size) override;
    void copyTextureRegion(const RenderTextureCopyLocation& dstLocation,
                           const RenderTextureCopyLocation& srcLocation, std::uint32_t dstX, std::uint32_t dstY,
                           std::uint32_t dstZ, const RenderBox* srcBox) override;
    void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) override;
    void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                              const RenderTexture* srcTexture, const RenderRect* srcRect,
                              RenderResolveMode resolveMode) override;
    // The build works in the scratch buffer, so two builds may share one only with a barrier
    // between them.
    void buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                            RenderBufferReference scratchBuffer,
                            const RenderBottomLevelASBuildInfo& buildInfo) override;
    // The instances refer to bottom-level structures, whose builds must be finished and made
    // visible by a barrier before this one reads them.
    void buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                         RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                         const RenderTopLevelASBuildInfo& buildInfo) override;
    void discardTexture(const RenderTexture* texture) override;
    // Vulkan requires a query to be reset before each new write, and the reset to be recorded
    // outside a render pass.
    void resetQueryPool(const RenderQueryPool* queryPool, std::uint32_t queryFirstIndex,
                        std::uint32_t queryCount) override;
    void writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) override;

    // The pool and its command buffer exist.
    bool isValid() const { return commandBuffer_ != VK_NULL_HANDLE; }
    // Null when isValid() is false.
    VkCommandBuffer vk() const { return commandBuffer_; }
    VulkanCommandQueue& queue() const { return queue_; }
    // The render pass that is open, or null.
    VkRenderPass activeRenderPass() const { return activeRenderPass_; }

private:
    void openRenderPass();
    void closeRenderPass();
    // Layout and stages are arguments, so the compute, graphics and ray tracing setters can share
    // this path.
    void pushConstants(const VulkanPipelineLayout* layout, VkShaderStageFlags bindPointStages,
                       std::uint32_t rangeIndex, const void* data, std::uint32_t offset, std::uint32_t size);
    // Vulkan keeps descriptor bindings per bind point, so binding a set for compute leaves the
    // graphics sets in place.
    void bindDescriptorSet(VkPipelineBindPoint bindPoint, const VulkanPipelineLayout* layout,
                           RenderDescriptorSet* descriptorSet, std::uint32_t setIndex);
    // Takes the form vkCmdClearAttachments uses, which works only inside a render pass; that is
    // why a clear has to open one.
    void clearAttachment(const VkClearAttachment& attachment, const RenderRect* clearRects,
                         std::uint32_t clearRectsCount);
    // Sets a bound pipeline's dynamic depth and blend states; nothing for a pipeline without them.
    void setBoundState(const GraphicsBoundState* state);

    VulkanCommandQueue& queue_;
    // Destroying a pool also frees the command buffers allocated from it.
    VkCommandPool commandPool_ = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer_ = VK_NULL_HANDLE;
    // A plain pointer without ownership: the framebuffer must stay alive while the list may still
    // open a pass on it.
    const VulkanFramebuffer* targetFramebuffer_ = nullptr;
    // The three layouts are kept apart because each bind point has its own, and setting one must
    // not change what the others push or bind against. None is owned.
    const VulkanPipelineLayout* computeLayout_ = nullptr;
    const VulkanPipelineLayout* graphicsLayout_ = nullptr;
    const VulkanPipelineLayout* raytracingLayout_ = nullptr;
    // Doubles as the flag for an open pass: a non-null value means commands that Vulkan bars
    // inside a pass must wait until it is closed.
    VkRenderPass activeRenderPass_ = VK_NULL_HANDLE;
};

// The row length (and image height) of a buffer footprint as the copy hands it to the platform: a
// texture in a block-compressed format takes whole 4 x 4 blocks, so both round up to a multiple of 4.
std::uint32_t footprintTexels(std::uint32_t texels, RenderFormat textureFormat);

} // namespace ferrin
