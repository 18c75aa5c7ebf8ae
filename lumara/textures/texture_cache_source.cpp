/*
 * Gives the renderer its view of the texture map. The snapshot, the batch use and the TMEM lookup
 * take the cache's map mutex here and then work on the map directly; copySlots and useSlots lock
 * nothing themselves, so they can also run under a lock already held. A single use goes straight
 * to the cache's own method. The pointers handed out are raw and own nothing.
 */
#include "lumara/textures/texture_cache_source.h"

#include <mutex>

namespace Lumara {

// Assigning fresh slots first clears whatever an earlier snapshot left in out. An empty slot keeps
// those defaults except for its version, which is copied before the occupancy test.
void TextureCacheSource::copySlots(const TextureMap& map, TextureMapSnapshot& out) {
    const size_t count = map.textures.size();
    out.slots.assign(count, TextureSlotSnapshot());
    for (size_t i = 0; i < count; ++i) {
        TextureSlotSnapshot& slot = out.slots[i];
        slot.version = i < map.slotVersions.size() ? map.slotVersions[i] : 0;
        const Texture* texture = map.textures[i].get();
        if (texture == nullptr) {
            continue;
        }
        slot.occupied = true;
        slot.texture = texture->texture.get();
        slot.tmem = texture->tmem.get();
        const Texture* replacement = i < map.replacements.size() ? map.replacements[i] : nullptr;
        slot.replacement = replacement != nullptr ? replacement->texture.get() : nullptr;
    }
    out.freeSlots = map.freeSlots;
    out.mapVersion = map.mapVersion;
    out.replacementsEnabled = map.replacementsEnabled != 0;
}

void TextureCacheSource::snapshot(TextureMapSnapshot& out) {
    std::lock_guard<std::mutex> lock(cache_.textureMapMutex);
    copySlots(cache_.textureMap, out);
}

bool TextureCacheSource::useTexture(uint64_t hash, uint64_t submissionFrame, TextureUse& use) {
    return cache_.useTexture(hash, submissionFrame, use.index, use.scale, use.dimensions, use.hasReplacement,
                             use.hasMipmaps, use.halfShift);
}

// Runs a batch of one, so the lookup also counts as a use and moves the texture to the front of
// the use order. An unknown hash comes back as index 0, the neutral slot, and yields null.
ferrin::RenderTexture* TextureCacheSource::useTMEMTexture(uint64_t hash, uint64_t submissionFrame) {
    std::lock_guard<std::mutex> lock(cache_.textureMapMutex);
    TextureUse use;
    cache_.textureMap.useMany(&hash, 1, submissionFrame, &use);
    if (use.index == 0) return nullptr;
    const Texture* texture = cache_.textureMap.getTexture(use.index);
    return texture != nullptr ? texture->tmem.get() : nullptr;
}

void TextureCacheSource::useTextures(const uint64_t* hashes, uint32_t count, uint64_t submissionFrame,
                                     TextureUse* uses) {
    std::lock_guard<std::mutex> lock(cache_.textureMapMutex);
    useSlots(cache_.textureMap, hashes, count, submissionFrame, uses);
}

void TextureCacheSource::useSlots(TextureMap& map, const uint64_t* hashes, uint32_t count, uint64_t submissionFrame,
                                  TextureUse* uses) {
    map.useMany(hashes, count, submissionFrame, uses);
}

} // namespace Lumara
