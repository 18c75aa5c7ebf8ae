// Pairs of temporary textures that guest-memory uploads decode into: the value image (colour, or
// depth in its first channel) and the image of changed flags, with the sets that write and read
// them. Pairs are kept and handed out again so that uploads make no GPU objects frame after frame.
#pragma once

#include "ferrin/render_device.h"
#include "lumara/shaders/fixed_descriptor_sets.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Lumara {

class RenderWorker;

struct ScratchTexturePair {
    uint64_t id = 0;
    uint32_t isDepth = 0;
    uint32_t width = 0;  // the requested width rounded up to a multiple of 32
    uint32_t height = 0; // the same for the height
    std::unique_ptr<ferrin::RenderTexture> valueTexture;
    std::unique_ptr<ferrin::RenderTexture> changedTexture;
    std::unique_ptr<FbChangesDrawDescriptorSet> readSet;    // both images in the shader-read layout
    std::unique_ptr<FbChangesOutputDescriptorSet> writeSet; // both images in the general layout
    bool inUse = false;
    uint64_t lastUsedFrame = 0; // the pool's frame when it was last handed out
    uint64_t memoryBytes = 0;   // of the two images
};

class ScratchTexturePool {
public:
    // The size a pair is made with: n rounded up to a multiple of 32 (0 stays 0).
    static uint32_t roundedSize(uint32_t n) { return ((n - 1) & ~31u) + 32; }

    // The first free pair in id order of the kind and rounded size, else a new one; marked in use.
    ScratchTexturePair& useTexturePair(RenderWorker* worker, bool isDepth, uint32_t width, uint32_t height,
                                       bool hdr);
    ScratchTexturePair* find(uint64_t id);
    // Frees the pair for reuse; an unknown id changes nothing.
    void release(uint64_t id);
    // Frees every pair: at every full sync and for every workload. Each call counts one frame.
    void resetUsage();
    size_t size() const { return pairs_.size(); }

    // The GPU memory of the pairs.
    uint64_t memoryBytes() const { return memoryBytes_; }
    // While the pairs take more than `budget` bytes, destroys the least recently used free pair that
    // went unused for `staleFrames` frames; answers how many it destroyed. Pairs are otherwise kept
    // for good, so a game that uploads many sizes would make memory grow without end. Call only when
    // no recorded work still uses the pairs.
    size_t releaseStale(uint64_t budget, uint64_t staleFrames);

private:
    uint64_t nextId_ = 1;
    uint64_t frame_ = 0;
    uint64_t memoryBytes_ = 0;
    std::map<uint64_t, ScratchTexturePair> pairs_;
};

} // namespace Lumara
