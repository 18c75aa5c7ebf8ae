// The recording device's objects that only keep what they were made from (and, for descriptor sets,
// what was bound to them), for tests to inspect.
#pragma once

#include "ferrin/render_acceleration_structure.h"
#include "ferrin/render_descriptions.h"
#include "ferrin/render_descriptor_set.h"
#include "ferrin/render_framebuffer.h"
#include "ferrin/render_pipeline.h"
#include "ferrin/render_query_pool.h"
#include "ferrin/render_sampler.h"
#include "ferrin/render_sync.h"
#include "tests/support/recording_journal.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ferrin_recording {

class RecordingSampler final : public ferrin::RenderSampler {
public:
    // The description is copied whole, so a test can compare it field by field with what it asked
    // for.
    explicit RecordingSampler(const ferrin::RenderSamplerDesc& samplerDesc) : desc(samplerDesc) {}
    const ferrin::RenderSamplerDesc desc;
};

class RecordingShader final : public ferrin::RenderShader {
public:
    RecordingShader(const void* data, std::uint64_t size, const char* entryPointName,
                    ferrin::RenderShaderFormat shaderFormat);
    // There is nothing to compile: the bytes are only stored, so preparing early has no effect.
    void prepare() override {}

    // Empty when the shader was made from null data.
    const std::vector<std::uint8_t> bytes;
    const std::string entryPoint;
    const ferrin::RenderShaderFormat format;
};

class RecordingPipelineLayout final : public ferrin::RenderPipelineLayout {
public:
    explicit RecordingPipelineLayout(const ferrin::RenderPipelineLayoutDesc& desc);
    const std::vector<ferrin::RenderPushConstantRange> pushConstantRanges;
    // A count only; what the sets contain can be read from the descriptor sets made separately.
    const std::uint32_t descriptorSetCount;
};

class RecordingPipeline final : public ferrin::RenderPipeline {
public:
    // The constants are copied in order, while the layout stays a plain pointer that must outlive
    // uses of it here.
    RecordingPipeline(ferrin::RenderPipelineType pipelineType,
                      const ferrin::RenderPipelineLayout* pipelineLayout,
                      const ferrin::RenderSpecConstant* constants, std::uint32_t constantCount);
    void setName(const std::string&) const override {}
    // Gives a value-initialised program whatever name is asked for, so callers cannot tell
    // programs apart through it.
    ferrin::RenderPipelineProgram getProgram(const std::string&) const override { return {}; }

    const ferrin::RenderPipelineType type;
    const ferrin::RenderPipelineLayout* const layout;
    const std::vector<ferrin::RenderSpecConstant> specConstants;
};

// What one descriptor of a set was last given.
struct RecordedDescriptor {
    // Null in a pointer field means that kind of resource was not bound here, or was last bound as
    // null where the setter accepts it. Several kinds can be set at once, because a setter does
    // not clear the others' fields.
    const ferrin::RenderBuffer* buffer = nullptr;
    std::uint64_t bufferSize = 0;
    const ferrin::RenderBufferFormattedView* formattedView = nullptr;
    // Tells whether the last buffer came with a structured view; check it before reading
    // structuredView, which may be left from an earlier call.
    bool structured = false;
    ferrin::RenderBufferStructuredView structuredView;
    const ferrin::RenderTexture* texture = nullptr;
    // The layout passed with the texture at binding time, which need not match the texture's own
    // current layout later.
    ferrin::RenderTextureLayout textureLayout = ferrin::RenderTextureLayout::UNKNOWN;
    const ferrin::RenderTextureView* textureView = nullptr;
    const ferrin::RenderSampler* sampler = nullptr;
    const ferrin::RenderAccelerationStructure* accelerationStructure = nullptr;
};

class RecordingDescriptorSet final : public ferrin::RenderDescriptorSet {
public:
    explicit RecordingDescriptorSet(const ferrin::RenderDescriptorSetDesc& desc);

    void setBuffer(std::uint32_t descriptorIndex, const ferrin::RenderBuffer* buffer,
                   std::uint64_t bufferSize, const ferrin::RenderBufferStructuredView* bufferStructuredView,
                   const ferrin::RenderBufferFormattedView* bufferFormattedView) override;
    void setTexture(std::uint32_t descriptorIndex, const ferrin::RenderTexture* texture,
                    ferrin::RenderTextureLayout textureLayout,
                    const ferrin::RenderTextureView* textureView) override;
    void setSampler(std::uint32_t descriptorIndex, const ferrin::RenderSampler* sampler) override;
    void setAccelerationStructure(std::uint32_t descriptorIndex,
                                  const ferrin::RenderAccelerationStructure* accelerationStructure) override;

    // Kept in the order of the description, so positions here match the caller's range array.
    const std::vector<ferrin::RenderDescriptorRange> ranges; // immutable samplers not kept
    const bool lastRangeIsBoundless;
    const std::uint32_t boundlessRangeSize;
    // Sparse: an index never bound has no entry, so use find or count in tests, as operator[]
    // would add an empty one. Indices are not checked against ranges, so an index past them is
    // recorded as well.
    std::map<std::uint32_t, RecordedDescriptor> descriptors; // by descriptor index
};

class RecordingFramebuffer final : public ferrin::RenderFramebuffer {
public:
    // The size is passed in by the creator and not worked out here from the attachments.
    RecordingFramebuffer(const ferrin::RenderFramebufferDesc& desc, std::uint32_t framebufferWidth,
                         std::uint32_t framebufferHeight);
    std::uint32_t getWidth() const override { return width; }
    std::uint32_t getHeight() const override { return height; }

    const std::vector<const ferrin::RenderTexture*> colorAttachments;
    // Null when the description names no depth attachment.
    const ferrin::RenderTexture* const depthAttachment;
    const bool depthReadOnly;
    const std::uint32_t width;
    const std::uint32_t height;
};

// Timestamps of a query pool: writeTimestamp stores the count of timestamps written so far, in
// nanoseconds, so that later ones are larger.
class RecordingQueryPool final : public ferrin::RenderQueryPool {
public:
    // Both arrays get queryCount zeros, so a query that was never written reads as 0.
    explicit RecordingQueryPool(std::uint32_t queryCount) : written(queryCount), results_(queryCount) {}
    // Takes a snapshot. If slot 0 is written with 7, getResults still shows its old value until
    // this is called, which lets a test notice a forgotten call.
    void queryResults() override { results_ = written; }
    // Points into the pool's own storage, so it must not be used after the pool is destroyed.
    const std::uint64_t* getResults() const override { return results_.data(); }
    std::uint32_t getCount() const override { return std::uint32_t(results_.size()); }

    std::vector<std::uint64_t> written; // set when executed lists write timestamps

private:
    // The last snapshot of written; getResults and getCount read this and not the live values.
    std::vector<std::uint64_t> results_;
};

class RecordingAccelerationStructure final : public ferrin::RenderAccelerationStructure {
public:
    explicit RecordingAccelerationStructure(const ferrin::RenderAccelerationStructureDesc& structureDesc)
        : desc(structureDesc) {}
    const ferrin::RenderAccelerationStructureDesc desc;
};

// Signalled when an executed submission that names it completes (at once: execution is synchronous).
class RecordingFence final : public ferrin::RenderCommandFence {
public:
    // The journal is held by reference and used again in the destructor, so it must outlive the
    // fence.
    explicit RecordingFence(RecordingJournal& journal) : journal_(journal) {}
    ~RecordingFence() override { journal_.event("release commandFence"); }

    // Atomic because the queue raises it outside its own lock, and several threads may submit with
    // the same fence. A test can compare it with waits.
    std::atomic<std::uint32_t> signals{0}; // submissions that signalled it
    std::atomic<std::uint32_t> waits{0};   // waits on it

private:
    RecordingJournal& journal_;
};

// Carries no state: the queue ignores the semaphores themselves and keeps only how many were
// passed.
class RecordingSemaphore final : public ferrin::RenderCommandSemaphore {};

} // namespace ferrin_recording
