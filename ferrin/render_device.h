// A logical device: the maker of every other render object, and the source of the device's
// capabilities and of the ray-tracing build sizes.
#pragma once

#include "ferrin/render_acceleration_structure.h"
#include "ferrin/render_buffer.h"
#include "ferrin/render_capabilities.h"
#include "ferrin/render_command_queue.h"
#include "ferrin/render_descriptions.h"
#include "ferrin/render_descriptor_set.h"
#include "ferrin/render_framebuffer.h"
#include "ferrin/render_pipeline.h"
#include "ferrin/render_pool.h"
#include "ferrin/render_query_pool.h"
#include "ferrin/render_records.h"
#include "ferrin/render_sampler.h"
#include "ferrin/render_sync.h"
#include "ferrin/render_texture.h"

#include <cstdint>
#include <memory>

namespace ferrin {

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    virtual std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) = 0;
    // From compiled shader bytes; entryPointName may be null.
    virtual std::unique_ptr<RenderShader> createShader(const void* data, std::uint64_t size,
                                                       const char* entryPointName,
                                                       RenderShaderFormat format) = 0;
    virtual std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline>
    createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) = 0;
    // previousPipeline (may be null) is the pipeline that a state-update pipeline extends.
    virtual std::unique_ptr<RenderPipeline>
    createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                             const RenderPipeline* previousPipeline) = 0;
    virtual std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) = 0;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
    virtual std::unique_ptr<RenderAccelerationStructure>
    createAccelerationStructure(const RenderAccelerationStructureDesc& desc) = 0;
    virtual std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipelineLayout>
    createPipelineLayout(const RenderPipelineLayoutDesc& desc) = 0;
    // Unsignalled.
    virtual std::unique_ptr<RenderCommandFence> createCommandFence() = 0;
    virtual std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() = 0;
    virtual std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) = 0;
    // queryCount timestamp queries.
    virtual std::unique_ptr<RenderQueryPool> createQueryPool(std::uint32_t queryCount) = 0;
    // Geometry records, primitive counts and the sizes the platform asks for (multiples of 256).
    virtual void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& buildInfo,
                                           const RenderBottomLevelASMesh* meshes, std::uint32_t meshCount,
                                           bool preferFastBuild, bool preferFastTrace) = 0;
    virtual void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& buildInfo,
                                        const RenderTopLevelASInstance* instances,
                                        std::uint32_t instanceCount, bool preferFastBuild,
                                        bool preferFastTrace) = 0;
    // descriptorSets is indexed by the set number of the pipeline's layout (read by Direct3D 12 only).
    virtual void setShaderBindingTableInfo(RenderShaderBindingTableInfo& tableInfo,
                                           const RenderShaderBindingGroups& groups,
                                           const RenderPipeline* pipeline,
                                           RenderDescriptorSet* const* descriptorSets,
                                           std::uint32_t descriptorSetCount) = 0;
    virtual const RenderDeviceCapabilities& getCapabilities() const = 0;
    virtual const RenderDeviceDescription& getDescription() const = 0;
    // The RenderSampleCount set that render targets of the format support.
    virtual std::uint32_t getSampleCountsSupported(RenderFormat format) const = 0;
    // Bytes of the buffers and textures alive on the device, as its memory allocator counts them.
    virtual std::uint64_t allocatedMemoryBytes() const = 0;
};

} // namespace ferrin
