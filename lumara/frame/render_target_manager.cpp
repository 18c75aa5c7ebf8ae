/*
 * Keeps two tables under the key's hash: overrides, which borrow a caller's pointer, and targets,
 * which own what get makes on demand. get looks at the overrides first and stamps only owned
 * targets with the frame counter; evictStale weighs those stamps against the same counter to
 * choose what to destroy.
 */
#include "lumara/frame/render_target_manager.h"

#include <algorithm>

namespace Lumara {

RenderTargetManager::RenderTargetManager() {
    targets_.max_load_factor(1.0f);
    targets_.rehash(8);
    overrides_.max_load_factor(1.0f);
    overrides_.rehash(8);
}

RenderTargetManager::~RenderTargetManager() {
    decltype(overrides_)().swap(overrides_);
    destroyAll();
}

void RenderTargetManager::setMultisampling(const Multisampling& description) {
    multisampling_ = description;
}

void RenderTargetManager::setUsesHDR(bool flag) {
    usesHDR_ = flag ? 1 : 0;
}

RenderTarget* RenderTargetManager::get(const RenderTargetKey& key, bool ignoreOverrides) {
    const std::uint64_t hash = key.hash();
    if (!ignoreOverrides) {
        const auto found = overrides_.find(hash);
        if (found != overrides_.end()) {
            return found->second;
        }
    }
    // The lookup inserts an empty entry for a new hash, so a null target here means first use. The
    // multisampling and HDR flag are read only at this point.
    Owned& owned = targets_[hash];
    if (!owned.target) {
        owned.target =
            std::make_unique<RenderTarget>(key.address, key.usage, multisampling_.toRender(), usesHDR_ != 0);
    }
    // An override returns before this stamp, so the owned target it hides keeps ageing.
    owned.lastUsedFrame = frame_;
    return owned.target.get();
}

void RenderTargetManager::setOverride(const RenderTargetKey& key, RenderTarget* target) {
    overrides_[key.hash()] = target;
}

void RenderTargetManager::removeOverride(const RenderTargetKey& key) {
    overrides_.erase(key.hash());
}

void RenderTargetManager::destroyTargets() {
    targets_.clear();
}

void RenderTargetManager::destroyAll() {
    // Swapping with an empty map also gives up the buckets, which clear() would keep.
    decltype(targets_)().swap(targets_);
}

std::uint64_t RenderTargetManager::ownedBytes() const {
    std::uint64_t bytes = 0;
    for (const auto& [hash, owned] : targets_) {
        bytes += owned.target->memoryBytes();
    }
    return bytes;
}

std::size_t RenderTargetManager::evictStale(TargetFramebufferCache& cache, std::uint64_t budget) {
    std::uint64_t bytes = ownedBytes();
    std::size_t destroyed = 0;
    while (bytes > budget) {
        auto oldest = targets_.end();
        for (auto it = targets_.begin(); it != targets_.end(); ++it) {
            // At frame 1000 a target last used in frame 400 is stale (600), one used in frame 401
            // is not (599).
            const bool stale = frame_ - it->second.lastUsedFrame >= staleFrames;
            if (stale &&
                (oldest == targets_.end() || it->second.lastUsedFrame < oldest->second.lastUsedFrame)) {
                oldest = it;
            }
        }
        // The targets left are all recently used, so the total stays over budget.
        if (oldest == targets_.end()) {
            break;
        }
        RenderTarget* target = oldest->second.target.get();
        // The cache entries and overrides must go while the target still exists, and its size is
        // read before the erase that deletes it.
        cache.removeTarget(target);
        // An override that a caller pointed at an owned target must not outlive it.
        std::erase_if(overrides_, [target](const auto& entry) { return entry.second == target; });
        bytes -= target->memoryBytes();
        targets_.erase(oldest);
        ++destroyed;
    }
    return destroyed;
}

} // namespace Lumara
