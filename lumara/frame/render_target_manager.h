// The render targets of the console framebuffers seen so far, found by their key's hash and made on
// first request with the current multisampling and colour format. A caller may point a key at a
// target of its own for a while (an override). Targets live until destroyTargets, except that a
// target left untouched for a while may be destroyed when the targets together take more memory than
// the budget (evictStale). The manager takes no lock; its owner's covers it.
#pragma once

#include "lumara/frame/render_target.h"
#include "lumara/frame/render_target_key.h"
#include "lumara/frame/target_framebuffer_cache.h"
#include "lumara/shaders/multisampling.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Lumara {

class RenderTargetManager {
public:
    // Frames a target must go unused before evictStale may destroy it.
    static constexpr std::uint64_t staleFrames = 600;
    // What the owned targets may take before stale ones are destroyed: 2 GiB.
    static constexpr std::uint64_t memoryBudget = 2ull << 30;

    RenderTargetManager();
    ~RenderTargetManager();
    RenderTargetManager(const RenderTargetManager&) = delete;
    RenderTargetManager& operator=(const RenderTargetManager&) = delete;

    // Both take effect for targets made from now on; callers destroy the present ones.
    void setMultisampling(const Multisampling& description);
    void setUsesHDR(bool flag);

    // The override of the key unless ignored, else the owned target, made without textures on first
    // request (callers resize it). Never null. Marks the owned target used in this frame.
    RenderTarget* get(const RenderTargetKey& key, bool ignoreOverrides = false);
    void setOverride(const RenderTargetKey& key, RenderTarget* target);
    void removeOverride(const RenderTargetKey& key);

    // Deletes every owned target; the overrides stay.
    void destroyTargets();
    // Deletes every owned target and frees the map's storage.
    void destroyAll();

    // Counts one frame of use.
    void advanceFrame() { ++frame_; }
    // While the owned targets take more than `budget` bytes, destroys the least recently used target
    // that went unused for `staleFrames` frames, and releases the cache's entries that draw into it.
    // Call only when no recorded work still uses the targets. Answers how many it destroyed.
    std::size_t evictStale(TargetFramebufferCache& cache, std::uint64_t budget = memoryBudget);
    // The GPU memory of the owned targets.
    std::uint64_t ownedBytes() const;
    std::size_t ownedCount() const { return targets_.size(); }

    const Multisampling& multisampling() const { return multisampling_; }
    bool usesHDR() const { return usesHDR_ != 0; }

private:
    struct Owned {
        std::unique_ptr<RenderTarget> target;
        std::uint64_t lastUsedFrame = 0;
    };

    std::unordered_map<std::uint64_t, Owned> targets_;
    std::unordered_map<std::uint64_t, RenderTarget*> overrides_;
    Multisampling multisampling_;
    std::uint32_t usesHDR_ = 0;
    std::uint64_t frame_ = 0;
};

} // namespace Lumara
