// A render device for tests that records instead of drawing: buffers with real memory behind map,
// textures as byte arrays, a command log per list, synchronous execution of the copies, and
// capabilities a test sets before use (shader format, sample locations, descriptor indexing,
// dedicated video memory, ...). What it saw goes into its journal: the objects made and released, and
// the misuses of the interface it noticed.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_interface.h"
#include "tests/support/recording_buffer.h"
#include "tests/support/recording_command_list.h"
#include "tests/support/recording_journal.h"
#include "tests/support/recording_objects.h"
#include "tests/support/recording_queue.h"
#include "tests/support/recording_texture.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ferrin_recording {

class RecordingDevice final : public ferrin::RenderDevice {
public:
    RecordingDevice();

    std::unique_ptr<ferrin::RenderDescriptorSet>
    createDescriptorSet(const ferrin::RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<ferrin::RenderShader> createShader(const void* data, std::uint64_t size,
                                                       const char* entryPointName,
                                                       ferrin::RenderShaderFormat format) override;
    std::unique_ptr<ferrin::RenderSampler> createSampler(const ferrin::RenderSamplerDesc& desc) override;
    std::unique_ptr<ferrin::RenderPipeline>
    createComputePipeline(const ferrin::RenderComputePipelineDesc& desc) override;
    std::unique_ptr<ferrin::RenderPipeline>
    createGraphicsPipeline(const ferrin::RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<ferrin::RenderPipeline>
    createRaytracingPipeline(const ferrin::RenderRaytracingPipelineDesc& desc,
                             const ferrin::RenderPipeline* previousPipeline) override;
    std::unique_ptr<ferrin::RenderCommandQueue>
    createCommandQueue(ferrin::RenderCommandListType type) override;
    std::unique_ptr<ferrin::RenderBuffer> createBuffer(const ferrin::RenderBufferDesc& desc) override;
    std::unique_ptr<ferrin::RenderTexture> createTexture(const ferrin::RenderTextureDesc& desc) override;
    std::unique_ptr<ferrin::RenderAccelerationStructure>
    createAccelerationStructure(const ferrin::RenderAccelerationStructureDesc& desc) override;
    std::unique_ptr<ferrin::RenderPool> createPool(const ferrin::RenderPoolDesc& desc) override;
    std::unique_ptr<ferrin::RenderPipelineLayout>
    createPipelineLayout(const ferrin::RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<ferrin::RenderCommandFence> createCommandFence() override;
    std::unique_ptr<ferrin::RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<ferrin::RenderFramebuffer>
    createFramebuffer(const ferrin::RenderFramebufferDesc& desc) override;
    std::unique_ptr<ferrin::RenderQueryPool> createQueryPool(std::uint32_t queryCount) override;
    void setBottomLevelASBuildInfo(ferrin::RenderBottomLevelASBuildInfo& buildInfo,
                                   const ferrin::RenderBottomLevelASMesh* meshes, std::uint32_t meshCount,
                                   bool preferFastBuild, bool preferFastTrace) override;
    void setTopLevelASBuildInfo(ferrin::RenderTopLevelASBuildInfo& buildInfo,
                                const ferrin::RenderTopLevelASInstance* instances,
                                std::uint32_t instanceCount, bool preferFastBuild,
                                bool preferFastTrace) override;
    void setShaderBindingTableInfo(ferrin::RenderShaderBindingTableInfo& tableInfo,
                                   const ferrin::RenderShaderBindingGroups& groups,
                                   const ferrin::RenderPipeline* pipeline,
                                   ferrin::RenderDescriptorSet* const* descriptorSets,
                                   std::uint32_t descriptorSetCount) override;
    const ferrin::RenderDeviceCapabilities& getCapabilities() const override { return capabilities; }
    const ferrin::RenderDeviceDescription& getDescription() const override { return description; }
    std::uint32_t getSampleCountsSupported(ferrin::RenderFormat format) const override;
    // The recording device holds no memory.
    std::uint64_t allocatedMemoryBytes() const override { return 0; }

    // Carries out the copies and timestamps of an executed list.
    void execute(const std::vector<RecordedCommand>& commands);
    // Descriptions of every buffer created so far, in order.
    std::vector<ferrin::RenderBufferDesc> createdBuffers() const;

    // What each createShader call was given, in order.
    struct ShaderCall {
        const void* data = nullptr;
        std::uint64_t size = 0;
        std::string entryPoint;
        ferrin::RenderShaderFormat format = ferrin::RenderShaderFormat::UNKNOWN;
    };
    std::vector<ShaderCall> createdShaders() const;
    // Descriptions of every graphics pipeline created so far, in order; their pointer fields are
    // the caller's and may no longer be valid.
    std::vector<ferrin::RenderGraphicsPipelineDesc> createdGraphicsPipelines() const;

    // Set by a test before the objects that read them are made.
    ferrin::RenderDeviceCapabilities capabilities;
    ferrin::RenderDeviceDescription description;
    std::uint32_t sampleCounts;       // RenderSampleCount set of every format
    std::uint32_t windowWidth = 1280; // of swap chains
    std::uint32_t windowHeight = 720;
    // Larger buffers are refused, as a device out of memory refuses them: createBuffer says so on
    // standard error and makes nothing.
    std::uint64_t maxBufferSize = UINT64_MAX;
    RecordingJournal journal;

private:
    mutable std::mutex mutex_;
    std::vector<ferrin::RenderBufferDesc> createdBuffers_;
    std::vector<ShaderCall> createdShaders_;
    std::vector<ferrin::RenderGraphicsPipelineDesc> createdGraphicsPipelines_;
    std::uint64_t timestampClock_ = 0;
};

// The interface over one recording device configuration: its shader format is a test's to set.
class RecordingInterface final : public ferrin::RenderInterface {
public:
    RecordingInterface();

    // A new recording device with deviceCapabilities and deviceDescription.
    std::unique_ptr<ferrin::RenderDevice> createDevice(const std::string& preferredDeviceName) override;
    const std::vector<std::string>& getDeviceNames() const override { return deviceNames_; }
    const ferrin::RenderInterfaceCapabilities& getCapabilities() const override { return capabilities; }

    ferrin::RenderInterfaceCapabilities capabilities;
    ferrin::RenderDeviceCapabilities deviceCapabilities;
    ferrin::RenderDeviceDescription deviceDescription;

private:
    std::vector<std::string> deviceNames_;
};

} // namespace ferrin_recording
