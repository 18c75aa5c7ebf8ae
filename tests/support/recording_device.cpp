/*
 * Makes the objects of a render device that draws nothing, and writes a "create ..." event to the
 * journal for what it makes. Using a feature whose capability is off adds a fault but still
 * returns an object, so a test can run on and inspect the journal afterwards. Buffers, shaders and
 * graphics pipelines also leave their descriptions in lists guarded by mutex_, which the getters
 * copy out. The same mutex is held while a command list is executed. RecordingInterface sits in
 * front and hands out a new device with its own settings copied in.
 */
#include "tests/support/recording_device.h"

#include "ferrin/render_pool.h"
#include "tests/support/recording_execution.h"

#include <cstdio>

namespace ferrin_recording {

namespace {

// Fields not set here keep the defaults of RenderDeviceCapabilities. The device and the interface
// both start from this function, so a device made directly and one made through an unmodified
// interface have equal capabilities.
ferrin::RenderDeviceCapabilities defaultCapabilities() {
    ferrin::RenderDeviceCapabilities capabilities;
    capabilities.descriptorIndexing = true;
    capabilities.scalarBlockLayout = true;
    capabilities.maxTextureSize = 16384;
    capabilities.maxBoundlessTextures = 1000000;
    return capabilities;
}

ferrin::RenderDeviceDescription defaultDescription() {
    ferrin::RenderDeviceDescription description;
    description.name = "Recording Device";
    description.type = ferrin::RenderDeviceType::CPU;
    // 1 shifted left by 30 is 1,073,741,824 bytes, or 1 GiB.
    description.dedicatedVideoMemory = 1ull << 30;
    return description;
}

// Buffers and textures from the device, counted as the pool's.
class RecordingPool final : public ferrin::RenderPool {
public:
    // The pool keeps a reference, so the device must outlive it.
    explicit RecordingPool(RecordingDevice& device) : device_(device) {}
    // Going through the device means its maxBufferSize limit, journal and createdBuffers list
    // apply here too, so the result can be null.
    std::unique_ptr<ferrin::RenderBuffer> createBuffer(const ferrin::RenderBufferDesc& desc) override {
        return device_.createBuffer(desc);
    }
    std::unique_ptr<ferrin::RenderTexture> createTexture(const ferrin::RenderTextureDesc& desc) override {
        return device_.createTexture(desc);
    }

private:
    RecordingDevice& device_;
};

// A framebuffer's size: of its first colour attachment, else of its depth attachment.
const RecordingTexture* sizingAttachment(const ferrin::RenderFramebufferDesc& desc) {
    // The colour array is read only if its count is above zero. A depth-only framebuffer may then
    // leave it unset.
    const ferrin::RenderTexture* texture =
        desc.colorAttachmentsCount > 0 ? desc.colorAttachments[0] : desc.depthAttachment;
    // Gives null both for a missing attachment and for a texture of another class. The caller
    // handles the two alike.
    return dynamic_cast<const RecordingTexture*>(texture);
}

} // namespace

RecordingDevice::RecordingDevice()
    : capabilities(defaultCapabilities()), description(defaultDescription()),
      sampleCounts(ferrin::RenderSampleCount::COUNT_1 | ferrin::RenderSampleCount::COUNT_4) {}

std::unique_ptr<ferrin::RenderDescriptorSet>
RecordingDevice::createDescriptorSet(const ferrin::RenderDescriptorSetDesc& desc) {
    // The fault does not stop the call: the descriptor set is still made.
    if (desc.lastRangeIsBoundless && !capabilities.descriptorIndexing) {
        journal.fault("createDescriptorSet: a boundless range without descriptor indexing");
    }
    journal.event("create descriptorSet");
    return std::make_unique<RecordingDescriptorSet>(desc);
}

std::unique_ptr<ferrin::RenderShader> RecordingDevice::createShader(const void* data, std::uint64_t size,
                                                                    const char* entryPointName,
                                                                    ferrin::RenderShaderFormat format) {
    journal.event("create shader");
    {
        std::lock_guard lock(mutex_);
        // The data pointer is stored as given and the bytes are not copied, so a test may read
        // through it only while the caller's blob exists. A null entry point becomes an empty
        // string because std::string cannot be built from null.
        createdShaders_.push_back({data, size, entryPointName ? entryPointName : "", format});
    }
    return std::make_unique<RecordingShader>(data, size, entryPointName, format);
}

std::unique_ptr<ferrin::RenderSampler> RecordingDevice::createSampler(const ferrin::RenderSamplerDesc& desc) {
    journal.event("create sampler");
    return std::make_unique<RecordingSampler>(desc);
}

std::unique_ptr<ferrin::RenderPipeline>
RecordingDevice::createComputePipeline(const ferrin::RenderComputePipelineDesc& desc) {
    journal.event("create computePipeline");
    return std::make_unique<RecordingPipeline>(ferrin::RenderPipelineType::COMPUTE, desc.pipelineLayout,
                                               desc.specConstants, desc.specConstantsCount);
}

std::unique_ptr<ferrin::RenderPipeline>
RecordingDevice::createGraphicsPipeline(const ferrin::RenderGraphicsPipelineDesc& desc) {
    if (desc.multisampling.sampleLocationsEnabled && !capabilities.sampleLocations) {
        journal.fault("createGraphicsPipeline: sample locations without the capability");
    }
    journal.event("create graphicsPipeline");
    {
        // Held only for the append. The getter copies the list under the same lock, so it cannot
        // meet a half-grown vector when pipelines are made on another thread.
        std::lock_guard lock(mutex_);
        createdGraphicsPipelines_.push_back(desc);
    }
    return std::make_unique<RecordingPipeline>(ferrin::RenderPipelineType::GRAPHICS, desc.pipelineLayout,
                                               desc.specConstants, desc.specConstantsCount);
}

std::unique_ptr<ferrin::RenderPipeline>
RecordingDevice::createRaytracingPipeline(const ferrin::RenderRaytracingPipelineDesc& desc,
                                          const ferrin::RenderPipeline*) {
    // The unnamed last parameter, the previous pipeline, is ignored, so each call builds from desc
    // alone.
    if (!capabilities.raytracing) journal.fault("createRaytracingPipeline: the device has no ray tracing");
    journal.event("create raytracingPipeline");
    // No specialization constants are passed on for ray tracing, hence the null pointer with a
    // count of zero.
    return std::make_unique<RecordingPipeline>(ferrin::RenderPipelineType::RAYTRACING, desc.pipelineLayout,
                                               nullptr, 0);
}

std::unique_ptr<ferrin::RenderCommandQueue>
RecordingDevice::createCommandQueue(ferrin::RenderCommandListType type) {
    journal.event("create commandQueue");
    // The queue is given the device itself, which is where execute lives. A device holds a mutex
    // and cannot be copied, so this is a reference.
    return std::make_unique<RecordingCommandQueue>(*this, type);
}

std::unique_ptr<ferrin::RenderBuffer> RecordingDevice::createBuffer(const ferrin::RenderBufferDesc& desc) {
    // A buffer of exactly maxBufferSize bytes is still made. The test comes before the event and
    // the list, so a refused buffer appears in neither, and it is not counted as a fault. Callers
    // must be ready for null.
    if (desc.size > maxBufferSize) {
        std::fprintf(stderr, "[recording] createBuffer: %llu bytes are more than the device holds\n",
                     static_cast<unsigned long long>(desc.size));
        return nullptr;
    }
    journal.event("create buffer");
    {
        std::lock_guard lock(mutex_);
        createdBuffers_.push_back(desc);
    }
    return std::make_unique<RecordingBuffer>(journal, desc);
}

std::unique_ptr<ferrin::RenderTexture> RecordingDevice::createTexture(const ferrin::RenderTextureDesc& desc) {
    if (desc.multisampling.sampleLocationsEnabled && !capabilities.sampleLocations) {
        journal.fault("createTexture: sample locations without the capability");
    }
    journal.event("create texture");
    // Texture descriptions are not kept in a list as buffer descriptions are; the journal event is
    // the device's own trace of the creation.
    return std::make_unique<RecordingTexture>(journal, desc);
}

std::unique_ptr<ferrin::RenderAccelerationStructure>
RecordingDevice::createAccelerationStructure(const ferrin::RenderAccelerationStructureDesc& desc) {
    if (!capabilities.raytracing) journal.fault("createAccelerationStructure: the device has no ray tracing");
    journal.event("create accelerationStructure");
    return std::make_unique<RecordingAccelerationStructure>(desc);
}

// The pool description is ignored, so no size limit or memory type from it is applied.
std::unique_ptr<ferrin::RenderPool> RecordingDevice::createPool(const ferrin::RenderPoolDesc&) {
    journal.event("create pool");
    return std::make_unique<RecordingPool>(*this);
}

std::unique_ptr<ferrin::RenderPipelineLayout>
RecordingDevice::createPipelineLayout(const ferrin::RenderPipelineLayoutDesc& desc) {
    journal.event("create pipelineLayout");
    return std::make_unique<RecordingPipelineLayout>(desc);
}

std::unique_ptr<ferrin::RenderCommandFence> RecordingDevice::createCommandFence() {
    journal.event("create commandFence");
    return std::make_unique<RecordingFence>(journal);
}

std::unique_ptr<ferrin::RenderCommandSemaphore> RecordingDevice::createCommandSemaphore() {
    journal.event("create commandSemaphore");
    return std::make_unique<RecordingSemaphore>();
}

std::unique_ptr<ferrin::RenderFramebuffer>
RecordingDevice::createFramebuffer(const ferrin::RenderFramebufferDesc& desc) {
    // One attachment decides the size: if the first colour attachment is 1920 by 1080, so is the
    // framebuffer, and the others are not compared with it. Without a usable attachment the call
    // records a fault and returns a framebuffer of 0 by 0.
    const RecordingTexture* sizing = sizingAttachment(desc);
    if (sizing == nullptr) journal.fault("createFramebuffer: no attachment of this device");
    journal.event("create framebuffer");
    return std::make_unique<RecordingFramebuffer>(desc, sizing ? sizing->desc.width : 0,
                                                  sizing ? sizing->desc.height : 0);
}

std::unique_ptr<ferrin::RenderQueryPool> RecordingDevice::createQueryPool(std::uint32_t queryCount) {
    journal.event("create queryPool");
    return std::make_unique<RecordingQueryPool>(queryCount);
}

void RecordingDevice::setBottomLevelASBuildInfo(ferrin::RenderBottomLevelASBuildInfo& buildInfo,
                                                const ferrin::RenderBottomLevelASMesh* meshes,
                                                std::uint32_t meshCount, bool preferFastBuild,
                                                bool preferFastTrace) {
    buildInfo.meshCount = meshCount;
    buildInfo.primitiveCount = 0;
    // Without the clear, a reused buildInfo would keep the counts of its earlier meshes in front
    // of the new ones.
    buildInfo.meshPrimitiveCounts.clear();
    for (std::uint32_t i = 0; i < meshCount; ++i) {
        // A mesh with indices is counted by them, otherwise by its vertices, and a remainder is
        // dropped. 36 indices give 12 triangles; no indices and 8 vertices give 2.
        const std::uint32_t primitives =
            (meshes[i].indexCount ? meshes[i].indexCount : meshes[i].vertexCount) / 3;
        buildInfo.meshPrimitiveCounts.push_back(primitives);
        buildInfo.primitiveCount += primitives;
    }
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    // 64 bytes per primitive, rounded up to a multiple of 256, plus 256 more. 5 primitives need
    // 320, which rounds to 512 and gives 768; none give 256, so the size is never zero. Widening
    // to 64 bits before the multiplication keeps large counts from wrapping.
    buildInfo.scratchSize = (std::uint64_t(buildInfo.primitiveCount) * 64 + 255) / 256 * 256 + 256;
    buildInfo.accelerationStructureSize = buildInfo.scratchSize;
}

void RecordingDevice::setTopLevelASBuildInfo(ferrin::RenderTopLevelASBuildInfo& buildInfo,
                                             const ferrin::RenderTopLevelASInstance* instances,
                                             std::uint32_t instanceCount, bool preferFastBuild,
                                             bool preferFastTrace) {
    // The instances are copied as raw bytes into buildInfo, ready for upload, so the caller's
    // array is not needed afterwards. assign replaces what an earlier call left.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(instances);
    buildInfo.instancesBufferData.assign(bytes,
                                         bytes + sizeof(ferrin::RenderTopLevelASInstance) * instanceCount);
    buildInfo.instanceCount = instanceCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    // Same rule as for the bottom level, by instance: 10 instances need 640 bytes, which rounds to
    // 768 and gives 1024.
    buildInfo.scratchSize = (std::uint64_t(instanceCount) * 64 + 255) / 256 * 256 + 256;
    buildInfo.accelerationStructureSize = buildInfo.scratchSize;
}

void RecordingDevice::setShaderBindingTableInfo(ferrin::RenderShaderBindingTableInfo& tableInfo,
                                                const ferrin::RenderShaderBindingGroups&,
                                                const ferrin::RenderPipeline*,
                                                ferrin::RenderDescriptorSet* const*, std::uint32_t) {
    // The inputs are ignored and the caller's structure is reset to its defaults, so values from
    // an earlier use do not survive.
    tableInfo = {};
}

std::uint32_t RecordingDevice::getSampleCountsSupported(ferrin::RenderFormat) const {
    return sampleCounts;
}

void RecordingDevice::execute(const std::vector<RecordedCommand>& commands) {
    // Held for the whole list, so lists from several threads run one after another and share
    // timestampClock_ without a race. Code reached from here must not call a device method that
    // takes mutex_, because std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    executeCommands(commands, journal, timestampClock_);
}

// Returns a copy made under the lock, so later creations do not change what the test holds.
std::vector<RecordingDevice::ShaderCall> RecordingDevice::createdShaders() const {
    std::lock_guard lock(mutex_);
    return createdShaders_;
}

std::vector<ferrin::RenderGraphicsPipelineDesc> RecordingDevice::createdGraphicsPipelines() const {
    std::lock_guard lock(mutex_);
    return createdGraphicsPipelines_;
}

std::vector<ferrin::RenderBufferDesc> RecordingDevice::createdBuffers() const {
    std::lock_guard lock(mutex_);
    return createdBuffers_;
}

// The name list is filled once, from the default description. Changing deviceDescription later
// changes the devices made but not the names reported.
RecordingInterface::RecordingInterface()
    : deviceCapabilities(defaultCapabilities()),
      deviceDescription(defaultDescription()), deviceNames_{defaultDescription().name} {
    capabilities.shaderFormat = ferrin::RenderShaderFormat::SPIRV;
}

std::unique_ptr<ferrin::RenderDevice> RecordingInterface::createDevice(const std::string&) {
    auto device = std::make_unique<RecordingDevice>();
    // Copied by value, so later edits to the interface reach new devices and not this one.
    // Settings without a counterpart here, such as maxBufferSize and sampleCounts, start at the
    // device's defaults and are set on the device itself.
    device->capabilities = deviceCapabilities;
    device->description = deviceDescription;
    return device;
}

} // namespace ferrin_recording
