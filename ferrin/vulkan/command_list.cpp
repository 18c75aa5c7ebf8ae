/*
 * Records work into one primary command buffer from the list's own pool, between begin and end.
 * Render passes open late: setFramebuffer only stores the target, the first draw or clear opens
 * the pass, and barriers, copies, resolves, a new framebuffer or end close it. A texture's layout
 * and a resource's last barrier stages live on the resource and change at recording time, so lists
 * sharing resources must execute in the order they were recorded. A pipeline layout must be set
 * before the constants and descriptor sets that use it.
 */
#include "ferrin/vulkan/command_list.h"

#include "ferrin/render_format.h"
#include "ferrin/vulkan/acceleration_structure.h"
#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/command_queue.h"
#include "ferrin/vulkan/descriptor_set.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/framebuffer.h"
#include "ferrin/vulkan/graphics_pipeline.h"
#include "ferrin/vulkan/pipeline.h"
#include "ferrin/vulkan/pipeline_layout.h"
#include "ferrin/vulkan/query_pool.h"
#include "ferrin/vulkan/texture.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <vector>

namespace ferrin {

namespace {

// The interface's viewport is the platform's, field for field: viewports go to the driver as given.
static_assert(sizeof(RenderViewport) == sizeof(VkViewport));
// setViewports casts the whole array, so equal size keeps the second and later viewports in place
// and equal offsets keep the fields within each one in place.
static_assert(offsetof(RenderViewport, x) == offsetof(VkViewport, x));
static_assert(offsetof(RenderViewport, width) == offsetof(VkViewport, width));
static_assert(offsetof(RenderViewport, minDepth) == offsetof(VkViewport, minDepth));
static_assert(offsetof(RenderViewport, maxDepth) == offsetof(VkViewport, maxDepth));

// Per-thread arrays that every recording call clears and refills: once they have grown to their
// working size, recording allocates nothing, and lists recorded on different threads never share them.
struct RecordingScratch {
    std::vector<VkBufferMemoryBarrier> bufferBarriers;
    std::vector<VkImageMemoryBarrier> imageBarriers;
    std::vector<VkBuffer> vertexBuffers;
    std::vector<VkDeviceSize> vertexOffsets;
    std::vector<VkRect2D> scissors;
    std::vector<VkClearRect> clearRects;
    std::vector<VkImageCopy> imageCopies;
    std::vector<VkAccelerationStructureBuildRangeInfoKHR> buildRanges;
};

// The arrays are shared by the lists recorded on one thread, so their contents hold only within
// one recording call. A method must clear an array before filling it and must not call another
// user of the same array before the driver has read it. The driver copies what it needs during the
// call.
thread_local RecordingScratch recordingScratch;

// An operation handed an object the driver cannot take records nothing; a debug build says which and
// stops here so that the caller's fault is found.
void skipOperation([[maybe_unused]] const char* operation) {
#ifndef NDEBUG
    std::fprintf(stderr, "[ferrin] %s skipped: an object it names is missing or failed\n", operation);
#endif
    // The assertion disappears under NDEBUG along with the message, so a release build just
    // returns from the operation and goes on with the rest of the list.
    assert(false && "a command-list operation on an object the driver cannot take");
}

// The stages a graphics push of constants may address. pushConstants intersects this mask with the
// stages the range declares.
constexpr VkShaderStageFlags graphicsStages = VK_SHADER_STAGE_VERTEX_BIT |
                                              VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT |
                                              VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT |
                                              VK_SHADER_STAGE_GEOMETRY_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
// The ray-tracing counterpart, used in the same way by setRaytracingPushConstants.
constexpr VkShaderStageFlags raytracingStageFlags =
    VK_SHADER_STAGE_RAYGEN_BIT_KHR | VK_SHADER_STAGE_ANY_HIT_BIT_KHR | VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR |
    VK_SHADER_STAGE_MISS_BIT_KHR | VK_SHADER_STAGE_INTERSECTION_BIT_KHR | VK_SHADER_STAGE_CALLABLE_BIT_KHR;

// Folds a null pointer and a texture whose creation failed into one null result, so callers test a
// single pointer. The cast is unchecked: the texture must come from this back end.
const VulkanTexture* usableTexture(const RenderTexture* texture) {
    const auto* vulkanTexture = static_cast<const VulkanTexture*>(texture);
    return vulkanTexture && vulkanTexture->vk() != VK_NULL_HANDLE ? vulkanTexture : nullptr;
}

// The same folding for buffers, with the same precondition on where the object comes from.
const VulkanBuffer* usableBuffer(const RenderBuffer* buffer) {
    const auto* vulkanBuffer = static_cast<const VulkanBuffer*>(buffer);
    return vulkanBuffer && vulkanBuffer->isValid() ? vulkanBuffer : nullptr;
}

// Depth targets are depth, with stencil too in a depth-stencil format; everything else is colour.
VkImageAspectFlags barrierAspect(const VulkanTexture& texture) {
    VkImageAspectFlags aspect = toVkImageAspect(texture.desc().flags);
    // By default Vulkan wants a barrier on a combined depth-stencil image to name both aspects,
    // while the flags alone yield only depth. Without the addition the layout change of such a
    // texture would be invalid.
    if (aspect == VK_IMAGE_ASPECT_DEPTH_BIT && texture.desc().format == RenderFormat::D32_FLOAT_S8_UINT) {
        aspect |= VK_IMAGE_ASPECT_STENCIL_BIT;
    }
    return aspect;
}

VkRect2D toVkRect(const RenderRect& rect) {
    // Right and bottom are exclusive: left 10, top 20, right 110, bottom 70 becomes offset (10,
    // 20) and extent 100 by 50. A rectangle with right below left would wrap to a huge unsigned
    // width, so callers must pass ordered edges.
    return {{rect.left, rect.top},
            {static_cast<std::uint32_t>(rect.right - rect.left), static_cast<std::uint32_t>(rect.bottom - rect.top)}};
}

// One region between a buffer footprint and a texture's level, the image offset given.
VkBufferImageCopy footprintRegion(const VulkanTexture& texture, const RenderTextureCopyLocation& footprint,
                                  std::uint32_t mipLevel, VkOffset3D imageOffset) {
    // Serves both copy directions. The footprint supplies the buffer offset, the row pitch and the
    // extent, while the texture supplies the format and the aspect.
    const RenderTextureCopyLocation::PlacedFootprint& placed = footprint.placedFootprint;
    VkBufferImageCopy region{};
    region.bufferOffset = placed.offset;
    // Vulkan counts the row length and image height in texels, not bytes, and wants whole blocks
    // for a compressed format, hence the rounding.
    region.bufferRowLength = footprintTexels(placed.rowWidth, texture.desc().format);
    region.bufferImageHeight = footprintTexels(placed.height, texture.desc().format);
    region.imageSubresource = {texture.subresourceRange().aspectMask, mipLevel, 0, 1};
    region.imageOffset = imageOffset;
    region.imageExtent = {placed.width, placed.height, placed.depth};
    return region;
}

VkOffset3D boxOffset(const RenderBox* box) {
    // No box means that the copy starts at the texture's origin. The casts are needed because
    // Vulkan's image offsets are signed.
    if (!box) return {0, 0, 0};
    return {static_cast<std::int32_t>(box->left), static_cast<std::int32_t>(box->top),
            static_cast<std::int32_t>(box->front)};
}

VkOffset3D dstOffset(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)};
}

std::optional<VkIndexType> indexType(RenderFormat format) {
    switch (format) {
    case RenderFormat::R32_UINT:
        return VK_INDEX_TYPE_UINT32;
    case RenderFormat::R16_UINT:
        return VK_INDEX_TYPE_UINT16;
    case RenderFormat::R8_UINT:
        return VK_INDEX_TYPE_UINT8_EXT;
    // A format that is not an index format gives no type, and setIndexBuffer then skips the bind
    // instead of guessing an index width.
    default:
        return std::nullopt;
    }
}

VkStridedDeviceAddressRegionKHR shaderBindingRegion(std::uint64_t base, const RenderShaderBindingGroupInfo& group) {
    // An empty group gets a null address, since it has no records to point at.
    if (group.size == 0) return {0, group.stride, group.size};
    // With the table at 4096, a group offset of 64, stride 32 and start index 2, the region begins
    // at 4096 + 64 + 64 = 4224. The product is widened to 64 bits before the multiplication, so it
    // cannot overflow.
    return {base + group.offset + std::uint64_t{group.startIndex} * group.stride, group.stride, group.size};
}

} // namespace

std::uint32_t footprintTexels(std::uint32_t texels, RenderFormat textureFormat) {
    // Block-compressed formats store 4 by 4 texel blocks, so a partial block still takes a full
    // one: 30 texels become 32, 1 becomes 4, and 32 stays 32. Other formats keep the count as
    // given.
    return isBlockCompressedFormat(textureFormat) ? (texels + 3) / 4 * 4 : texels;
}

// Each list has its own pool because Vulkan requires access to a pool, and recording into its
// buffers, to be serialised. With a pool apiece, different lists can be recorded on different
// threads without a lock.
VulkanCommandList::VulkanCommandList(VulkanCommandQueue& queue) : queue_(queue) {
    const VkDevice device = queue_.device().vk();
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Allows the single buffer to be reset on its own; begin depends on this for
    // vkResetCommandBuffer.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    // Buffers from this pool may be submitted only to queues of this family, which ties the list
    // to its queue's family.
    poolInfo.queueFamilyIndex = queue_.familyIndex();
    VkResult result = vkCreateCommandPool(device, &poolInfo, nullptr, &commandPool_);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vkCreateCommandPool", result);
        commandPool_ = VK_NULL_HANDLE;
        return;
    }
    VkCommandBufferAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocateInfo.commandPool = commandPool_;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    result = vkAllocateCommandBuffers(device, &allocateInfo, &commandBuffer_);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vkAllocateCommandBuffers", result);
        // The pool is kept even though the list has no buffer; the destructor tests each handle
        // separately and still destroys it.
        commandBuffer_ = VK_NULL_HANDLE;
    }
}

// The buffer goes first because freeing it needs the pool. The GPU must have finished with the
// list before it is destroyed.
VulkanCommandList::~VulkanCommandList() {
    const VkDevice device = queue_.device().vk();
    if (commandBuffer_ != VK_NULL_HANDLE) vkFreeCommandBuffers(device, commandPool_, 1, &commandBuffer_);
    if (commandPool_ != VK_NULL_HANDLE) vkDestroyCommandPool(device, commandPool_, nullptr);
}

void VulkanCommandList::begin() {
    if (!isValid()) return skipOperation("begin");
    // The buffer must not be pending on the GPU here, so the caller has to wait for the last
    // submission of this list before recording again.
    vkResetCommandBuffer(commandBuffer_, 0);
    // A reset buffer has no render pass open, whatever the last recording left.
    activeRenderPass_ = VK_NULL_HANDLE;
    VkCommandBufferBeginInfo beginInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    // Promises the driver that each recording is submitted once; submitting again requires a new
    // begin and a fresh recording.
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    const VkResult result = vkBeginCommandBuffer(commandBuffer_, &beginInfo);
    if (result != VK_SUCCESS) reportVulkanFailure("vkBeginCommandBuffer", result);
}

void VulkanCommandList::end() {
    if (!isValid()) return skipOperation("end");
    // A command buffer cannot be ended inside a render pass, and the last draw or clear may have
    // left one open.
    closeRenderPass();
    const VkResult result = vkEndCommandBuffer(commandBuffer_);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vkEndCommandBuffer", result);
        return;
    }
    // The recorded targets and layouts are forgotten, so the next recording must set its own
    // framebuffer and pipeline layouts. This also avoids using a pointer to an object that was
    // destroyed between recordings.
    targetFramebuffer_ = nullptr;
    computeLayout_ = nullptr;
    graphicsLayout_ = nullptr;
    raytracingLayout_ = nullptr;
}

// The caller names only the stages that come next. The stages to wait for are read from each
// resource, where the previous barrier left them: a buffer last moved to the compute stages and
// now to the graphics stages makes graphics wait for compute. All the barriers go into a single
// driver call with the combined stages of the resources.
void VulkanCommandList::barriers(std::uint32_t stages, const RenderBufferBarrier* bufferBarriers,
                                 std::uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                                 std::uint32_t textureBarriersCount) {
    if (bufferBarriersCount == 0 && textureBarriersCount == 0) return;
    // A barrier inside a render pass would need a matching subpass self-dependency, so the pass is
    // ended first and the next draw opens it again.
    closeRenderPass();
    const RenderDeviceCapabilities& capabilities = queue_.device().getCapabilities();
    // The capabilities are passed along because Vulkan forbids naming the geometry or ray-tracing
    // stages on a device where those features are not enabled.
    const auto stageMask = [&](std::uint32_t barrierStages) {
        return toVkPipelineStages(barrierStages, capabilities.geometryShader, capabilities.raytracing);
    };
    // This call needs a non-empty source mask. Top of pipe waits for nothing, so it fills that
    // need when no resource names an earlier stage.
    VkPipelineStageFlags srcStages = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
    RecordingScratch& scratch = recordingScratch;
    scratch.bufferBarriers.clear();
    scratch.imageBarriers.clear();
    for (std::uint32_t i = 0; i < bufferBarriersCount; ++i) {
        auto* buffer = static_cast<VulkanBuffer*>(bufferBarriers[i].buffer);
        if (!buffer || !buffer->isValid()) {
            skipOperation("a buffer barrier");
            continue;
        }
        // The entry is added only after the check, so a skipped resource leaves no blank barrier
        // in the array.
        VkBufferMemoryBarrier& barrier = scratch.bufferBarriers.emplace_back();
        barrier = {VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
        // The interface passes stages but no kinds of access, so the barrier covers any read or
        // write on both sides.
        barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        // Ignored families mean that no ownership moves between queue families; the barrier only
        // orders and synchronises access.
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = buffer->vk();
        barrier.offset = 0;
        barrier.size = buffer->desc().size;
        // The old stages must be read before the next line overwrites them with the new ones,
        // which become the source of the following barrier.
        srcStages |= stageMask(buffer->barrierStages);
        buffer->barrierStages = stages;
    }
    for (std::uint32_t i = 0; i < textureBarriersCount; ++i) {
        auto* texture = static_cast<VulkanTexture*>(textureBarriers[i].texture);
        if (!texture || texture->vk() == VK_NULL_HANDLE) {
            skipOperation("a texture barrier");
            continue;
        }
        const VkImageLayout newLayout = toVkImageLayout(textureBarriers[i].layout);
        VkImageMemoryBarrier& barrier = scratch.imageBarriers.emplace_back();
        barrier = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        // The tracked layout is taken as the present one, so it must be read before it is updated
        // below. A wrong value here would let the driver misread the image or drop its contents.
        barrier.oldLayout = texture->layout;
        barrier.newLayout = newLayout;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->vk();
        // The range spans all mip levels and array layers because the texture tracks one layout
        // for the whole image. Moving only a part would make that single value wrong for the rest.
        barrier.subresourceRange = {barrierAspect(*texture), 0, texture->desc().mipLevels, 0,
                                    texture->desc().arraySize};
        srcStages |= stageMask(texture->barrierStages);
        texture->layout = newLayout;
        texture->barrierStages = stages;
    }
    // Bottom of pipe keeps the destination mask non-empty, as top of pipe does for the source. If
    // the loops skipped all entries, the call still goes out with no barriers in it.
    vkCmdPipelineBarrier(commandBuffer_, srcStages, stageMask(stages) | VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0,
                         0, nullptr, static_cast<std::uint32_t>(scratch.bufferBarriers.size()),
                         scratch.bufferBarriers.data(), static_cast<std::uint32_t>(scratch.imageBarriers.size()),
                         scratch.imageBarriers.data());
}

void VulkanCommandList::dispatch(std::uint32_t threadGroupCountX, std::uint32_t threadGroupCountY,
                                 std::uint32_t threadGroupCountZ) {
    vkCmdDispatch(commandBuffer_, threadGroupCountX, threadGroupCountY, threadGroupCountZ);
}

void VulkanCommandList::traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                  RenderBufferReference shaderBindingTable,
                                  const RenderShaderBindingGroupsInfo& groups) {
    if (!usableBuffer(shaderBindingTable.buffer)) return skipOperation("traceRays");
    // The address already includes the reference's own offset, so group offsets count from the
    // start of the table and not from the start of the buffer.
    const std::uint64_t base = deviceAddress(shaderBindingTable);
    VkStridedDeviceAddressRegionKHR rayGen = shaderBindingRegion(base, groups.rayGen);
    // One ray-generation record is used per trace, and Vulkan requires this region's size to equal
    // its stride. A group holding several records at stride 64 is therefore passed with size 64,
    // and its start index picks the record.
    rayGen.size = rayGen.stride;
    const VkStridedDeviceAddressRegionKHR miss = shaderBindingRegion(base, groups.miss);
    const VkStridedDeviceAddressRegionKHR hitGroup = shaderBindingRegion(base, groups.hitGroup);
    const VkStridedDeviceAddressRegionKHR callable = shaderBindingRegion(base, groups.callable);
    vkCmdTraceRaysKHR(commandBuffer_, &rayGen, &miss, &hitGroup, &callable, width, height, depth);
}

void VulkanCommandList::drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                                      std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) {
    openRenderPass();
    // openRenderPass returns nothing, so the handle tells whether it succeeded. Without a usable
    // framebuffer the draw is dropped, since a draw outside a render pass is invalid.
    if (activeRenderPass_ == VK_NULL_HANDLE) return;
    vkCmdDraw(commandBuffer_, vertexCountPerInstance, instanceCount, startVertexLocation, startInstanceLocation);
}

void VulkanCommandList::drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                                             std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                                             std::uint32_t startInstanceLocation) {
    openRenderPass();
    // The same test as in drawInstanced: no open pass, no draw.
    if (activeRenderPass_ == VK_NULL_HANDLE) return;
    vkCmdDrawIndexed(commandBuffer_, indexCountPerInstance, instanceCount, startIndexLocation,
                     baseVertexLocation, startInstanceLocation);
}

void VulkanCommandList::setPipeline(const RenderPipeline* pipeline) {
    const auto* vulkanPipeline = static_cast<const VulkanPipeline*>(pipeline);
    if (!vulkanPipeline || !vulkanPipeline->isValid()) return skipOperation("setPipeline");
    // The type picks the bind point. The three bind points are independent in Vulkan, so binding a
    // compute pipeline leaves the graphics one bound.
    switch (vulkanPipeline->type()) {
    case RenderPipelineType::COMPUTE:
        vkCmdBindPipeline(commandBuffer_, VK_PIPELINE_BIND_POINT_COMPUTE, vulkanPipeline->vk());
        break;
    case RenderPipelineType::GRAPHICS:
        vkCmdBindPipeline(commandBuffer_, VK_PIPELINE_BIND_POINT_GRAPHICS, vulkanPipeline->vk());
        // The downcast is valid only under the GRAPHICS type. The state is set with every graphics
        // bind because dynamic values belong to the command buffer: those of the previous pipeline
        // would otherwise stay in force.
        setBoundState(static_cast<const VulkanGraphicsPipeline*>(vulkanPipeline)->boundState());
        break;
    case RenderPipelineType::RAYTRACING:
        vkCmdBindPipeline(commandBuffer_, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, vulkanPipeline->vk());
        break;
    default:
        break;
    }
}

void VulkanCommandList::setBoundState(const GraphicsBoundState* state) {
    // A pipeline without a bound state leaves the current dynamic values untouched.
    if (state == nullptr) return;
    vkCmdSetDepthTestEnableEXT(commandBuffer_, state->depthTestEnable);
    vkCmdSetDepthWriteEnableEXT(commandBuffer_, state->depthWriteEnable);
    vkCmdSetDepthCompareOpEXT(commandBuffer_, state->depthCompareOp);
    // A depth-only pipeline has no colour targets, and the blend commands do not accept a count of
    // zero.
    if (state->targetCount == 0) return;
    // The entries apply from colour attachment 0 upwards, so both arrays must hold at least
    // targetCount elements.
    vkCmdSetColorBlendEnableEXT(commandBuffer_, 0, state->targetCount, state->blendEnables.data());
    vkCmdSetColorBlendEquationEXT(commandBuffer_, 0, state->targetCount, state->blendEquations.data());
}

void VulkanCommandList::setComputePipelineLayout(const RenderPipelineLayout* layout) {
    // Nothing is recorded yet. The pointer is used by later constant pushes and set binds, so the
    // layout must stay alive while this list is being recorded. A null layout makes those calls
    // skip.
    computeLayout_ = static_cast<const VulkanPipelineLayout*>(layout);
}

void VulkanCommandList::setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                                std::uint32_t size) {
    pushConstants(computeLayout_, VK_SHADER_STAGE_COMPUTE_BIT, rangeIndex, data, offset, size);
}

void VulkanCommandList::setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, computeLayout_, descriptorSet, setIndex);
}

void VulkanCommandList::setGraphicsPipelineLayout(const RenderPipelineLayout* layout) {
    // Kept apart from the compute and ray-tracing layouts, so work of different kinds can be
    // interleaved without setting a layout again at each switch.
    graphicsLayout_ = static_cast<const VulkanPipelineLayout*>(layout);
}

void VulkanCommandList::setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                                 std::uint32_t size) {
    pushConstants(graphicsLayout_, graphicsStages, rangeIndex, data, offset, size);
}

void VulkanCommandList::setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, graphicsLayout_, descriptorSet, setIndex);
}

void VulkanCommandList::setGraphicsRootDescriptor(RenderBufferReference, std::uint32_t) {}

void VulkanCommandList::setRaytracingPipelineLayout(const RenderPipelineLayout* layout) {
    raytracingLayout_ = static_cast<const VulkanPipelineLayout*>(layout);
}

void VulkanCommandList::setRaytracingPushConstants(std::uint32_t rangeIndex, const void* data,
                                                   std::uint32_t offset, std::uint32_t size) {
    pushConstants(raytracingLayout_, raytracingStageFlags, rangeIndex, data, offset, size);
}

void VulkanCommandList::setRaytracingDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, raytracingLayout_, descriptorSet, setIndex);
}

void VulkanCommandList::setIndexBuffer(const RenderIndexBufferView* view) {
    // A null view changes nothing; the index buffer bound before stays bound.
    if (!view) return;
    const VulkanBuffer* buffer = usableBuffer(view->buffer.buffer);
    const std::optional<VkIndexType> type = indexType(view->format);
    // Binding no index buffer is not something this platform version can record.
    if (!buffer || !type) return skipOperation("setIndexBuffer");
    vkCmdBindIndexBuffer(commandBuffer_, buffer->vk(), view->buffer.offset, *type);
}

// Views go to consecutive slots: with startSlot 2, three views fill slots 2, 3 and 4. An entry is
// pushed even for a view without a usable buffer, because dropping it would shift the later views
// to the wrong slots.
void VulkanCommandList::setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views,
                                         std::uint32_t viewCount, const RenderInputSlot*) {
    if (!views || viewCount == 0) return;
    const VulkanDevice& device = queue_.device();
    const auto* nullBuffer = static_cast<const VulkanBuffer*>(device.nullBuffer());
    RecordingScratch& scratch = recordingScratch;
    scratch.vertexBuffers.clear();
    scratch.vertexOffsets.clear();
    for (std::uint32_t i = 0; i < viewCount; ++i) {
        const VulkanBuffer* buffer = usableBuffer(views[i].buffer.buffer);
        // A view without a buffer keeps the null handle where the device accepts null descriptors.
        // Elsewhere the device's null buffer takes its place, if there is one, because Vulkan then
        // demands a real handle.
        VkBuffer handle = VK_NULL_HANDLE;
        if (buffer) {
            handle = buffer->vk();
        } else if (!device.nullDescriptor() && nullBuffer) {
            handle = nullBuffer->vk();
        }
        scratch.vertexBuffers.push_back(handle);
        scratch.vertexOffsets.push_back(views[i].buffer.offset);
    }
    vkCmdBindVertexBuffers(commandBuffer_, startSlot, viewCount, scratch.vertexBuffers.data(),
                           scratch.vertexOffsets.data());
}

void VulkanCommandList::setViewports(const RenderViewport* viewports, std::uint32_t count) {
    if (!viewports || count == 0) return;
    vkCmdSetViewport(commandBuffer_, 0, count, reinterpret_cast<const VkViewport*>(viewports));
}

void VulkanCommandList::setScissors(const RenderRect* rects, std::uint32_t count) {
    if (!rects || count == 0) return;
    // A single rectangle is converted on the stack and does not touch the scratch array.
    if (count == 1) {
        const VkRect2D scissor = toVkRect(rects[0]);
        vkCmdSetScissor(commandBuffer_, 0, 1, &scissor);
        return;
    }
    std::vector<VkRect2D>& scissors = recordingScratch.scissors;
    scissors.clear();
    for (std::uint32_t i = 0; i < count; ++i) scissors.push_back(toVkRect(rects[i]));
    vkCmdSetScissor(commandBuffer_, 0, count, scissors.data());
}

void VulkanCommandList::setFramebuffer(const RenderFramebuffer* framebuffer) {
    // The open pass belongs to the old framebuffer and must end before the pointer changes. The
    // new target's pass starts with the next draw or clear, so setting a framebuffer that is never
    // drawn to costs nothing. A null framebuffer is accepted here, and draws after it are skipped.
    closeRenderPass();
    targetFramebuffer_ = static_cast<const VulkanFramebuffer*>(framebuffer);
}

void VulkanCommandList::setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) {
    vkCmdSetDepthBias(commandBuffer_, depthBias, depthBiasClamp, slopeScaledDepthBias);
}

// The clear is recorded inside the render pass, so the index counts the pass's colour attachments
// and the layouts are those of the pass. No barrier to a transfer layout is needed.
void VulkanCommandList::clearColor(std::uint32_t attachmentIndex, RenderColor colorValue,
                                   const RenderRect* clearRects, std::uint32_t clearRectsCount) {
    VkClearAttachment attachment{};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    attachment.colorAttachment = attachmentIndex;
    attachment.clearValue.color = {{colorValue.r, colorValue.g, colorValue.b, colorValue.a}};
    clearAttachment(attachment, clearRects, clearRectsCount);
}

void VulkanCommandList::clearDepth(bool clearDepth, bool clearStencil, float depthValue,
                                   std::uint32_t stencilValue, const RenderRect* clearRects,
                                   std::uint32_t clearRectsCount) {
    VkClearAttachment attachment{};
    if (clearDepth) attachment.aspectMask |= VK_IMAGE_ASPECT_DEPTH_BIT;
    if (clearStencil) attachment.aspectMask |= VK_IMAGE_ASPECT_STENCIL_BIT;
    // With neither aspect chosen there is nothing to clear and Vulkan refuses an empty mask, so
    // the call counts as a caller's fault.
    if (attachment.aspectMask == 0) return skipOperation("clearDepth");
    // Both values are stored, but the driver reads only those whose aspect is set. Clearing depth
    // alone keeps the stencil contents.
    attachment.clearValue.depthStencil = {depthValue, stencilValue};
    clearAttachment(attachment, clearRects, clearRectsCount);
}

void VulkanCommandList::copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                                         std::uint64_t size) {
    // Transfer commands are not allowed inside a render pass. The pass is closed before the
    // arguments are checked, so even a skipped copy ends it.
    closeRenderPass();
    const VulkanBuffer* destination = usableBuffer(dstBuffer.buffer);
    const VulkanBuffer* source = usableBuffer(srcBuffer.buffer);
    if (!destination || !source) return skipOperation("copyBufferRegion");
    // VkBufferCopy takes the source offset first, the reverse of this method's parameter order.
    const VkBufferCopy region{srcBuffer.offset, dstBuffer.offset, size};
    vkCmdCopyBuffer(commandBuffer_, source->vk(), destination->vk(), 1, &region);
}

// The location types choose one of three copies: buffer to image, image to buffer, or image to
// image for what remains. The images are used in their tracked layouts, so barriers must already
// have moved them to layouts valid for copying.
void VulkanCommandList::copyTextureRegion(const RenderTextureCopyLocation& dstLocation,
                                          const RenderTextureCopyLocation& srcLocation, std::uint32_t dstX,
                                          std::uint32_t dstY, std::uint32_t dstZ, const RenderBox* srcBox) {
    closeRenderPass();
    using Type = RenderTextureCopyType;
    if (dstLocation.type == Type::SUBRESOURCE && srcLocation.type == Type::PLACED_FOOTPRINT) {
        const VulkanTexture* destination = usableTexture(dstLocation.texture);
        const VulkanBuffer* source = usableBuffer(srcLocation.buffer);
        if (!destination || !source) return skipOperation("copyTextureRegion");
        // For an upload the footprint fixes how much is copied, and the destination coordinates
        // only say where it lands in the chosen mip level.
        const VkBufferImageCopy region = footprintRegion(*destination, srcLocation, dstLocation.subresource.mipLevel,
                                                         dstOffset(dstX, dstY, dstZ));
        vkCmdCopyBufferToImage(commandBuffer_, source->vk(), destination->vk(), destination->layout, 1, &region);
        return;
    }
    if (dstLocation.type == Type::PLACED_FOOTPRINT && srcLocation.type == Type::SUBRESOURCE) {
        const VulkanBuffer* destination = usableBuffer(dstLocation.buffer);
        const VulkanTexture* source = usableTexture(srcLocation.texture);
        if (!destination || !source) return skipOperation("copyTextureRegion");
        // For a readback the box contributes just the starting corner; the size again comes from
        // the footprint, which describes the buffer side.
        const VkBufferImageCopy region =
            footprintRegion(*source, dstLocation, srcLocation.subresource.mipLevel, boxOffset(srcBox));
        vkCmdCopyImageToBuffer(commandBuffer_, source->vk(), source->layout, destination->vk(), 1, &region);
        return;
    }
    const VulkanTexture* destination = usableTexture(dstLocation.texture);
    const VulkanTexture* source = usableTexture(srcLocation.texture);
    if (!destination || !source) return skipOperation("copyTextureRegion");
    VkImageCopy region{};
    region.srcSubresource = {source->subresourceRange().aspectMask, srcLocation.subresource.mipLevel, 0, 1};
    region.dstSubresource = {destination->subresourceRange().aspectMask, dstLocation.subresource.mipLevel, 0, 1};
    region.srcOffset = boxOffset(srcBox);
    region.dstOffset = dstOffset(dstX, dstY, dstZ);
    // The far edges of the box are exclusive: left 16 and right 80 copy 64 texels. The edges must
    // be ordered, as the differences are used as unsigned extents.
    if (srcBox) {
        region.extent = {srcBox->right - srcBox->left, srcBox->bottom - srcBox->top, srcBox->back - srcBox->front};
    } else {
        region.extent = {source->desc().width, source->desc().height, source->desc().depth};
    }
    vkCmdCopyImage(commandBuffer_, source->vk(), source->layout, destination->vk(), destination->layout, 1,
                   &region);
}

void VulkanCommandList::copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) {
    closeRenderPass();
    const VulkanBuffer* destination = usableBuffer(dstBuffer);
    const VulkanBuffer* source = usableBuffer(srcBuffer);
    if (!destination || !source) return skipOperation("copyBuffer");
    // The size is the destination's, so the source must be at least as large. A 256-byte
    // destination receives the first 256 bytes of a 1024-byte source.
    const VkBufferCopy region{0, 0, destination->desc().size};
    vkCmdCopyBuffer(commandBuffer_, source->vk(), destination->vk(), 1, &region);
}

void VulkanCommandList::copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    closeRenderPass();
    const VulkanTexture* destination = usableTexture(dstTexture);
    const VulkanTexture* source = usableTexture(srcTexture);
    if (!destination || !source) return skipOperation("copyTexture");
    // The destination decides the number of levels and their sizes. The source must have at least
    // those levels, large enough for the same extents.
    const RenderTextureDesc& desc = destination->desc();
    std::vector<VkImageCopy>& regions = recordingScratch.imageCopies;
    regions.clear();
    for (std::uint32_t level = 0; level < desc.mipLevels; ++level) {
        VkImageCopy& region = regions.emplace_back();
        region = {};
        region.srcSubresource = {source->subresourceRange().aspectMask, level, 0, 1};
        region.dstSubresource = {destination->subresourceRange().aspectMask, level, 0, 1};
        // Each level halves the one before and stops at 1, because an extent of 0 is invalid. A
        // 256 by 16 texture at level 5 gives 8 by 1, since 16 shifted by 5 would be 0.
        region.extent = {std::max(desc.width >> level, 1u), std::max(desc.height >> level, 1u),
                         std::max(desc.depth >> level, 1u)};
    }
    vkCmdCopyImage(commandBuffer_, source->vk(), source->layout, destination->vk(), destination->layout,
                   static_cast<std::uint32_t>(regions.size()), regions.data());
}

void VulkanCommandList::resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    // Offset zero and no source rectangle make the region version cover the whole destination.
    resolveTextureRegion(dstTexture, 0, 0, srcTexture, nullptr, RenderResolveMode::AVERAGE);
}

void VulkanCommandList::resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX,
                                             std::uint32_t dstY, const RenderTexture* srcTexture,
                                             const RenderRect* srcRect, RenderResolveMode) {
    closeRenderPass();
    const VulkanTexture* destination = usableTexture(dstTexture);
    const VulkanTexture* source = usableTexture(srcTexture);
    if (!destination || !source) return skipOperation("resolveTextureRegion");
    // The resolve reads and writes mip level 0 and array layer 0. Vulkan wants a multisampled
    // source and a single-sampled destination, both already in layouts valid for a transfer.
    VkImageResolve region{};
    region.srcSubresource = {source->subresourceRange().aspectMask, 0, 0, 1};
    region.dstSubresource = {destination->subresourceRange().aspectMask, 0, 0, 1};
    region.dstOffset = dstOffset(dstX, dstY, 0);
    // With a rectangle, its corner is where reading starts and its size is what gets resolved,
    // written from (dstX, dstY). A rectangle from 32 to 96 resolves 64 texels across. Without one,
    // the extent is the destination's full size, read from the source's origin.
    if (srcRect) {
        const VkRect2D rect = toVkRect(*srcRect);
        region.srcOffset = {rect.offset.x, rect.offset.y, 0};
        region.extent = {rect.extent.width, rect.extent.height, destination->desc().depth};
    } else {
        region.extent = {destination->desc().width, destination->desc().height, destination->desc().depth};
    }
    vkCmdResolveImage(commandBuffer_, source->vk(), source->layout, destination->vk(), destination->layout, 1,
                      &region);
}

void VulkanCommandList::buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                           RenderBufferReference scratchBuffer,
                                           const RenderBottomLevelASBuildInfo& buildInfo) {
    const auto* destination = static_cast<const VulkanAccelerationStructure*>(dstAccelerationStructure);
    // The build data is a plain byte array holding Vulkan geometry records one after another, so
    // the division recovers their number.
    const std::size_t geometryCount = buildInfo.buildData.size() / sizeof(VkAccelerationStructureGeometryKHR);
    // The driver reads one range for each geometry, so differing counts would make it read past
    // the end of the shorter array. The build is skipped instead.
    if (!destination || !destination->isValid() || !usableBuffer(scratchBuffer.buffer) ||
        geometryCount != buildInfo.meshPrimitiveCounts.size()) {
        return skipOperation("buildBottomLevelAS");
    }
    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    geometryInfo.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    geometryInfo.flags = toVkBuildAccelerationStructureFlags(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    // A full build from nothing, so no source structure is set and the destination's earlier
    // contents are lost.
    geometryInfo.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    geometryInfo.dstAccelerationStructure = destination->vk();
    geometryInfo.geometryCount = static_cast<std::uint32_t>(geometryCount);
    geometryInfo.pGeometries = reinterpret_cast<const VkAccelerationStructureGeometryKHR*>(buildInfo.buildData.data());
    // The scratch buffer needs device-address usage, which its scratch flag brings on a device
    // that supports addresses. Builds that may overlap on the GPU must not share scratch memory
    // without a barrier between them.
    geometryInfo.scratchData.deviceAddress = deviceAddress(scratchBuffer);
    std::vector<VkAccelerationStructureBuildRangeInfoKHR>& ranges = recordingScratch.buildRanges;
    ranges.clear();
    // Only the primitive count differs between ranges. The zero offsets make each geometry start
    // exactly at the addresses stored in its own record.
    for (const std::uint32_t primitiveCount : buildInfo.meshPrimitiveCounts) ranges.push_back({primitiveCount, 0, 0, 0});
    // The driver expects an array with one range pointer per structure being built. For a single
    // structure, the address of this one pointer serves as that array.
    const VkAccelerationStructureBuildRangeInfoKHR* rangePointer = ranges.data();
    vkCmdBuildAccelerationStructuresKHR(commandBuffer_, 1, &geometryInfo, &rangePointer);
}

void VulkanCommandList::buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                        RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                        const RenderTopLevelASBuildInfo& buildInfo) {
    const auto* destination = static_cast<const VulkanAccelerationStructure*>(dstAccelerationStructure);
    if (!destination || !destination->isValid() || !usableBuffer(scratchBuffer.buffer) ||
        !usableBuffer(instancesBuffer.buffer)) {
        return skipOperation("buildTopLevelAS");
    }
    VkAccelerationStructureGeometryKHR geometry{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR};
    // The instance buffer holds the instance records themselves, packed one after another, and not
    // addresses of records stored elsewhere.
    geometry.geometry.instances.arrayOfPointers = VK_FALSE;
    geometry.geometry.instances.data.deviceAddress = deviceAddress(instancesBuffer);
    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    geometryInfo.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    geometryInfo.flags = toVkBuildAccelerationStructureFlags(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    geometryInfo.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    geometryInfo.dstAccelerationStructure = destination->vk();
    // Vulkan takes exactly one geometry for a top-level build. The number of instances goes into
    // the range below as its primitive count, so 500 instances give a range of {500, 0, 0, 0}.
    geometryInfo.geometryCount = 1;
    geometryInfo.pGeometries = &geometry;
    geometryInfo.scratchData.deviceAddress = deviceAddress(scratchBuffer);
    const VkAccelerationStructureBuildRangeInfoKHR range{buildInfo.instanceCount, 0, 0, 0};
    // The range and the geometry can be locals because the driver reads them during the recording
    // call. The instance and scratch buffers are read when the GPU executes the build, so they
    // must live until then.
    const VkAccelerationStructureBuildRangeInfoKHR* rangePointer = &range;
    vkCmdBuildAccelerationStructuresKHR(commandBuffer_, 1, &geometryInfo, &rangePointer);
}

void VulkanCommandList::discardTexture(const RenderTexture*) {}

void VulkanCommandList::resetQueryPool(const RenderQueryPool* queryPool, std::uint32_t queryFirstIndex,
                                       std::uint32_t queryCount) {
    const auto* pool = static_cast<const VulkanQueryPool*>(queryPool);
    if (!pool || !pool->isValid()) return skipOperation("resetQueryPool");
    // A query must be reset before writeTimestamp may use it, and again before each reuse.
    vkCmdResetQueryPool(commandBuffer_, pool->vk(), queryFirstIndex, queryCount);
}

void VulkanCommandList::writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) {
    const auto* pool = static_cast<const VulkanQueryPool*>(queryPool);
    if (!pool || !pool->isValid()) return skipOperation("writeTimestamp");
    // Bottom of pipe takes the time once the earlier commands have finished all their stages, so
    // the difference between two such queries includes the full cost of the work recorded between
    // them.
    vkCmdWriteTimestamp(commandBuffer_, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool->vk(), queryIndex);
}

void VulkanCommandList::openRenderPass() {
    // Later draws and clears on the same framebuffer join the pass that is already open.
    if (activeRenderPass_ != VK_NULL_HANDLE) return;
    // On this path the active handle stays null, which is how the draw and clear methods learn
    // that they must stop.
    if (!targetFramebuffer_ || !targetFramebuffer_->isValid()) return skipOperation("a draw or clear");
    VkRenderPassBeginInfo beginInfo{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    beginInfo.renderPass = targetFramebuffer_->renderPass();
    beginInfo.framebuffer = targetFramebuffer_->vk();
    // The area is the full framebuffer. No clear values are passed, so the framebuffer's render
    // pass must not have attachments that are cleared on load; clearing goes through
    // clearAttachment.
    beginInfo.renderArea = {{0, 0}, {targetFramebuffer_->getWidth(), targetFramebuffer_->getHeight()}};
    vkCmdBeginRenderPass(commandBuffer_, &beginInfo, VK_SUBPASS_CONTENTS_INLINE);
    // The handle doubles as the flag for an open pass, so it must be set and reset exactly where
    // the pass begins and ends.
    activeRenderPass_ = targetFramebuffer_->renderPass();
}

void VulkanCommandList::closeRenderPass() {
    // Callers need not know whether a pass is open; without one this does nothing.
    if (activeRenderPass_ == VK_NULL_HANDLE) return;
    vkCmdEndRenderPass(commandBuffer_);
    activeRenderPass_ = VK_NULL_HANDLE;
}

void VulkanCommandList::pushConstants(const VulkanPipelineLayout* layout, VkShaderStageFlags bindPointStages,
                                      std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                      std::uint32_t size) {
    // The range count is that of the layout, so an index valid under one layout may be refused
    // under another.
    if (!layout || !layout->isValid() || !data || rangeIndex >= layout->pushConstantRanges().size()) {
        return skipOperation("a push of constants");
    }
    const VkPushConstantRange& range = layout->pushConstantRanges()[rangeIndex];
    const VkShaderStageFlags stages = range.stageFlags & bindPointStages;
    // A range no stage of this bind point sees has nothing to push to.
    if (stages == 0) return;
    // The offset counts from the start of the range: a range at byte 64 with offset 16 and size 8
    // writes bytes 80 to 87. A size of 0 stands for the range's full size, and data must then hold
    // that many bytes.
    vkCmdPushConstants(commandBuffer_, layout->vk(), stages, range.offset + offset, size != 0 ? size : range.size,
                       data);
}

void VulkanCommandList::bindDescriptorSet(VkPipelineBindPoint bindPoint, const VulkanPipelineLayout* layout,
                                          RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    const auto* set = static_cast<const VulkanDescriptorSet*>(descriptorSet);
    if (!layout || !layout->isValid() || !set || !set->isValid()) return skipOperation("a descriptor set bind");
    const VkDescriptorSet handle = set->vk();
    // One set is bound at setIndex with no dynamic offsets. The set must match what the layout
    // declares at that index, and its pipeline must use a compatible layout.
    vkCmdBindDescriptorSets(commandBuffer_, bindPoint, layout->vk(), setIndex, 1, &handle, 0, nullptr);
}

void VulkanCommandList::clearAttachment(const VkClearAttachment& attachment, const RenderRect* clearRects,
                                        std::uint32_t clearRectsCount) {
    openRenderPass();
    // Clearing attachments is valid only inside a render pass, so without a usable framebuffer the
    // clear is dropped.
    if (activeRenderPass_ == VK_NULL_HANDLE) return;
    if (!clearRects || clearRectsCount == 0) {
        // No rectangles means the whole framebuffer. The trailing 0 and 1 select the first array
        // layer alone.
        const VkClearRect whole{{{0, 0}, {targetFramebuffer_->getWidth(), targetFramebuffer_->getHeight()}}, 0, 1};
        vkCmdClearAttachments(commandBuffer_, 1, &attachment, 1, &whole);
        return;
    }
    std::vector<VkClearRect>& rects = recordingScratch.clearRects;
    rects.clear();
    // The rectangles must lie within the framebuffer, because Vulkan does not clip them to the
    // render area.
    for (std::uint32_t i = 0; i < clearRectsCount; ++i) rects.push_back({toVkRect(clearRects[i]), 0, 1});
    vkCmdClearAttachments(commandBuffer_, 1, &attachment, clearRectsCount, rects.data());
}

} // namespace ferrin
