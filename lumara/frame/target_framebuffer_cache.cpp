/*
 * Keeps framebuffers in a map under the hash of their key and makes them on first request. An
 * entry remembers its targets as plain pointers, which serve both to tell that it has been made
 * and to find it again in removeTarget.
 */
#include "lumara/frame/target_framebuffer_cache.h"

#include <xxhash.h>

namespace Lumara {

std::uint64_t TargetFramebufferKey::hash() const {
    // The raw bytes are hashed, so any padding added to the key would bring in indeterminate
    // values and make equal keys miss each other.
    return XXH3_64bits(this, sizeof(*this));
}

TargetFramebufferCache::TargetFramebufferCache(ferrin::RenderDevice* device) : device_(device) {
    entries_.max_load_factor(1.0f);
    entries_.rehash(8);
}

TargetFramebuffer& TargetFramebufferCache::getFramebuffer(const TargetFramebufferKey& key,
                                                          RenderTarget* colorTarget,
                                                          RenderTarget* depthTarget) {
    TargetFramebuffer& entry = entries_[key.hash()];
    // Two null targets mark an entry just inserted, or one requested before without targets; the
    // latter is filled in once a target is passed.
    if (entry.colorTarget == nullptr && entry.depthTarget == nullptr) {
        createFramebuffers(entry, key, colorTarget, depthTarget);
    }
    return entry;
}

void TargetFramebufferCache::createFramebuffers(TargetFramebuffer& entry, const TargetFramebufferKey& key,
                                                RenderTarget* colorTarget, RenderTarget* depthTarget) {
    entry.key = key;
    entry.colorTarget = colorTarget;
    entry.depthTarget = depthTarget;
    if (colorTarget == nullptr && depthTarget == nullptr) {
        // A framebuffer without attachments draws nothing; the entry stays empty.
        return;
    }
    const ferrin::RenderTexture* colorAttachments[] = {colorTarget != nullptr ? colorTarget->texture.get()
                                                                              : nullptr};
    ferrin::RenderFramebufferDesc desc;
    desc.colorAttachments = colorTarget != nullptr ? colorAttachments : nullptr;
    desc.colorAttachmentsCount = colorTarget != nullptr ? 1 : 0;
    desc.depthAttachment = depthTarget != nullptr ? depthTarget->texture.get() : nullptr;
    entry.depthWrite = device_->createFramebuffer(desc);
    if (depthTarget != nullptr) {
        // The second framebuffer has the same attachments and differs only in the read-only flag.
        desc.depthAttachmentReadOnly = true;
        entry.depthRead = device_->createFramebuffer(desc);
    }
}

void TargetFramebufferCache::clear() {
    entries_.clear();
}

void TargetFramebufferCache::removeTarget(const RenderTarget* target) {
    // Only pointers are compared; the target is not read.
    std::erase_if(entries_, [target](const auto& entry) {
        return entry.second.colorTarget == target || entry.second.depthTarget == target;
    });
}

} // namespace Lumara
