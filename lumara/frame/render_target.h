// The GPU image that stands for one console framebuffer at the resolution-scaled size: a colour
// target for a colour image, a depth target for a depth buffer. It owns the textures, views,
// framebuffers and descriptor sets drawn with, resolves itself when multisampled, box-filters itself
// for downsampled output, and draws into itself the passes that move pixels between targets and from
// decoded guest-memory changes. Targets only grow. Operations record into the worker's open command
// list; a target takes no lock (its owner's lock covers it).
#pragma once

#include "ferrin/render_framebuffer.h"
#include "ferrin/render_records.h"
#include "ferrin/render_texture.h"
#include "lumara/frame/render_worker.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/shader_library.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Lumara {

// Decoded guest-memory changes to draw into a target: the value image (colour, or depth in its first
// channel), the image of changed flags, and the set that reads both.
struct RAMTextureChanges {
    ferrin::RenderTexture* valueTexture = nullptr;
    ferrin::RenderTexture* changedTexture = nullptr;
    FbChangesDrawDescriptorSet* readSet = nullptr;
};

// Where copyFromRAMTexture draws `rowCount` rows of a `width`-pixel image from row `rowStart`: the
// image keeps its aspect at the smaller of the two scales and is centred in the larger direction.
ferrin::RenderViewport ramTextureViewport(const std::array<float, 4>& resolutionScale, std::uint32_t width,
                                          std::uint32_t rowCount, std::uint32_t rowStart);

class RenderTarget {
public:
    enum Usage : std::uint32_t { Color = 1, Depth = 2 };

    static ferrin::RenderFormat colorBufferFormat(bool usesHDR);
    static constexpr ferrin::RenderFormat depthBufferFormat = ferrin::RenderFormat::D32_FLOAT;

    // Empty until the first resize.
    RenderTarget(std::uint32_t address, std::uint32_t usage, const ferrin::RenderMultisampling& multisampling,
                 bool usesHDR);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Grows to at least the size in both dimensions (as depth for a depth target, else as colour);
    // answers whether it grew. A growth recreates every object, so framebuffers that others made
    // from the old textures are stale.
    bool resize(RenderWorker* worker, std::uint32_t width, std::uint32_t height);
    void setupColor(RenderWorker* worker, std::uint32_t width, std::uint32_t height);
    void setupDepth(RenderWorker* worker, std::uint32_t width, std::uint32_t height);

    // A depth source drawn into this colour target as its depth words' colours, or a colour source
    // into this depth target as depths, over the rectangle. Other pairings draw nothing.
    void copyFromTarget(RenderWorker* worker, RenderTarget* source, std::uint32_t x, std::uint32_t y,
                        std::uint32_t width, std::uint32_t height, const ShaderLibrary& shaderLibrary);
    // Draws the changed pixels of `rowCount` rows of a `width`-pixel image from row `rowStart`.
    void copyFromRAMTexture(RenderWorker* worker, const RAMTextureChanges& changes, std::uint32_t width,
                            std::uint32_t rowCount, std::uint32_t rowStart,
                            const ShaderLibrary& shaderLibrary);
    // This single-sampled target receives the multisampled source over the size both have, and the
    // source's scale, downsampling and misalignments.
    void resolveFrom(RenderWorker* worker, RenderTarget* source, const ShaderLibrary& shaderLibrary);
    // To (0, 0, 0, 1), and to depth 1.0.
    void clearColor(RenderWorker* worker);
    void clearDepth(RenderWorker* worker);
    // Brings a dirty multisampled colour target's single-sampled copy up to date.
    void resolve(RenderWorker* worker, const ShaderLibrary& shaderLibrary);
    // Resolves, then box-filters into `downsampledTexture` by `downsampleMultiplier` each way.
    void downsample(RenderWorker* worker, const ShaderLibrary& shaderLibrary);
    // Draws the texture that the set reads over the rectangle of the single-sampled image.
    void recordCopyDraw(RenderWorker* worker, ferrin::RenderDescriptorSet* descriptorSet, std::uint32_t x,
                        std::uint32_t y, std::uint32_t width, std::uint32_t height,
                        const ShaderLibrary& shaderLibrary);

    // Created on first need and kept until the next set-up.
    ferrin::RenderFramebuffer* colorFramebuffer();
    ferrin::RenderFramebuffer* resolvedFramebuffer();
    ferrin::RenderFramebuffer* depthFramebuffer();

    // The single-sampled image that passes read.
    ferrin::RenderTexture* getTexture() const;
    ferrin::RenderTextureView* getTextureView() const;
    bool isMultisampled() const { return resolvedTexture != nullptr; }
    bool isEmpty() const { return texture == nullptr; }
    void markDirty() { dirty = 1; }
    // The bytes of GPU memory the target's textures take.
    std::uint64_t memoryBytes() const;

    std::unique_ptr<ferrin::RenderTexture> texture;
    std::unique_ptr<ferrin::RenderTexture> resolvedTexture;
    std::unique_ptr<ferrin::RenderTextureView> textureView;
    std::unique_ptr<ferrin::RenderTextureView> resolvedTextureView;
    std::unique_ptr<ferrin::RenderTexture> downsampledTexture;
    std::uint32_t downsampledMultiplier = 0;
    std::unique_ptr<ferrin::RenderTexture> dummyTexture;
    std::unique_ptr<ferrin::RenderFramebuffer> framebuffer;
    std::unique_ptr<ferrin::RenderFramebuffer> resolveFramebuffer;
    ferrin::RenderMultisampling multisampling;
    ferrin::RenderFormat format = ferrin::RenderFormat::UNKNOWN;
    std::unique_ptr<RenderTargetCopyDescriptorSet> copySet;
    std::unique_ptr<TextureCopyDescriptorSet> tileCopySet;
    std::unique_ptr<TextureCopyDescriptorSet> resolveSet;
    std::unique_ptr<BoxFilterDescriptorSet> downsampleSet;
    std::unique_ptr<DescriptorSetBase> writeBackSet;
    std::uint32_t address;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t setupCount = 0;
    std::uint32_t usage;
    std::array<float, 4> resolutionScale = {1.0f, 1.0f, 0.0f, 0.0f};
    std::uint32_t downsampleMultiplier = 1;
    std::uint32_t misalignment = 0;
    std::int32_t downsampleMisalignment = 0;
    std::uint8_t dirty = 0;
    std::uint8_t usesHDR;

private:
    // Drops every object the target made; the next set-up makes them again.
    void releaseObjects();
    std::unique_ptr<ferrin::RenderTexture> createTexture(ferrin::RenderDevice* device,
                                                         ferrin::RenderFormat textureFormat,
                                                         const ferrin::RenderMultisampling& samples,
                                                         std::uint32_t flags, const char* name) const;

    ferrin::RenderDevice* device_ = nullptr; // of the last set-up
    // Whether the box filter's set reads the current images.
    bool downsampleSetBound_ = false;
};

} // namespace Lumara
