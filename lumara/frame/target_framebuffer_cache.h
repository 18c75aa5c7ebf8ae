// The framebuffers that a framebuffer pair draws into, one entry per combination of colour and depth
// target: a framebuffer that writes depth and, with a depth target, one that only reads it. A target
// that grows recreates its textures, so its owners remove it here after resizing it.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_framebuffer.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_target_key.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Lumara {

// Hashed as its 36 bytes. A target that the pair lacks has the all-zero key; the discriminator tells
// apart pairs that draw into other targets under the same keys (0 for the game's own frames).
struct TargetFramebufferKey {
    RenderTargetKey colorKey;
    RenderTargetKey depthKey;
    std::uint32_t discriminator = 0;

    std::uint64_t hash() const;
};

static_assert(sizeof(TargetFramebufferKey) == 36);

struct TargetFramebuffer {
    TargetFramebufferKey key;
    RenderTarget* colorTarget = nullptr; // not owned
    RenderTarget* depthTarget = nullptr; // not owned
    std::unique_ptr<ferrin::RenderFramebuffer> depthWrite;
    std::unique_ptr<ferrin::RenderFramebuffer> depthRead; // only with a depth target
};

class TargetFramebufferCache {
public:
    explicit TargetFramebufferCache(ferrin::RenderDevice* device);

    // The entry of the key, made from the targets on first request; a present entry is answered as
    // it is, whatever targets are passed.
    TargetFramebuffer& getFramebuffer(const TargetFramebufferKey& key, RenderTarget* colorTarget,
                                      RenderTarget* depthTarget);
    // Releases every entry.
    void clear();
    // Releases every entry that draws into the target, as colour or as depth.
    void removeTarget(const RenderTarget* target);
    std::size_t size() const { return entries_.size(); }

private:
    void createFramebuffers(TargetFramebuffer& entry, const TargetFramebufferKey& key,
                            RenderTarget* colorTarget, RenderTarget* depthTarget);

    ferrin::RenderDevice* device_; // not owned
    std::unordered_map<std::uint64_t, TargetFramebuffer> entries_;
};

} // namespace Lumara
