/*
 * Keeps the cache's textures in numbered slots, with a hash index to find them and a use order to
 * age them. The per-slot arrays run in parallel and grow together in appendSlot. Textures enter
 * through add, may get a replacement, move to the front of the order at each use, and leave
 * through evict, which frees the slot for the next add. The slot and map versions rise when a
 * texture or replacement is put in, so a reader can tell that its copy is out of date.
 */
#include "lumara/textures/texture_map.h"

#include <algorithm>

namespace Lumara {
namespace {

// Bounds, in frames, on how long evict lets a texture go unused.
constexpr uint64_t shortestGrace = 8;
constexpr uint64_t longestGrace = 128;

} // namespace

TextureMap::TextureMap() {
    // Makes the neutral slot, which stands in for unknown hashes. It is not put in the use order,
    // so evict does not reach it and add cannot reuse it.
    appendSlot();
}

uint32_t TextureMap::appendSlot() {
    const auto slot = uint32_t(textures.size());
    textures.emplace_back();
    textureDimensions.push_back({0.0f, 0.0f, 0.0f});
    replacements.push_back(nullptr);
    replacementDimensions.push_back({0.0f, 0.0f, 0.0f});
    halfShiftBits.push_back(false);
    refCountedBits.push_back(false);
    replacementScales.push_back({1.0f, 1.0f});
    hashes.push_back(0);
    slotVersions.push_back(0);
    creationFrames.push_back(0);
    // The use order must cover the new slot before add pushes it to the front.
    useOrder.grow(slot + 1);
    return slot;
}

void TextureMap::add(uint64_t hash, uint64_t creationFrame, std::unique_ptr<Texture> texture) {
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = appendSlot();
    }
    hashMap.assign(hash, slot);
    // Read before the move below empties the pointer; texture must not be null.
    textureDimensions[slot] = {float(texture->width), float(texture->height), 1.0f};
    textures[slot] = std::move(texture);
    replacements[slot] = nullptr;
    halfShiftBits[slot] = false;
    refCountedBits[slot] = false;
    replacementScales[slot] = {1.0f, 1.0f};
    hashes[slot] = hash;
    // Counted up rather than reset, so a reused slot differs from what a reader saw there before.
    slotVersions[slot] += 1;
    creationFrames[slot] = creationFrame;
    mapVersion += 1;
    useOrder.pushFront(slot, creationFrame);
}

void TextureMap::replace(uint64_t hash, Texture* replacement, bool halfShift, bool refCounted) {
    const uint32_t slot = hashMap.find(hash);
    // The texture may have been evicted while its replacement was loading.
    if (slot == SlotIndex::none) return;
    // Installing the same replacement again changes only the half shift; it takes no second
    // reference and raises no version.
    if (replacements[slot] == replacement) {
        halfShiftBits[slot] = halfShift;
        return;
    }
    // Only counted replacements are given back. The flag still belongs to the old replacement
    // here, so this must come before the new one is stored.
    if (replacements[slot] != nullptr && refCountedBits[slot])
        replacementMap.releaseTexture(replacements[slot]);
    replacements[slot] = replacement;
    halfShiftBits[slot] = halfShift;
    refCountedBits[slot] = refCounted;
    const Texture& texture = *textures[slot];
    // A 256x128 replacement for a 64x32 texture gives a scale of 4 by 4.
    replacementScales[slot] = {float(replacement->width) / float(texture.width),
                               float(replacement->height) / float(texture.height)};
    replacementDimensions[slot] = {float(replacement->width), float(replacement->height),
                                   float(replacement->mipmaps)};
    slotVersions[slot] += 1;
    mapVersion += 1;
    if (refCounted) replacementMap.acquireTexture(replacement);
}

// On a miss, slot becomes the neutral slot and dimensions and hasReplacement keep the caller's
// values.
bool TextureMap::use(uint64_t hash, uint64_t frame, uint32_t& slot, std::array<float, 2>& scale,
                     std::array<float, 3>& dimensions, bool& hasReplacement, bool& hasMipmaps,
                     bool& halfShift) {
    scale = {1.0f, 1.0f};
    hasMipmaps = false;
    halfShift = false;
    slot = hashMap.find(hash);
    if (slot == SlotIndex::none) {
        slot = neutralSlot;
        return false;
    }
    useSlot(slot, frame, scale, dimensions, hasReplacement, hasMipmaps, halfShift);
    return true;
}

void TextureMap::useMany(const uint64_t* wanted, uint32_t count, uint64_t frame, TextureUse* uses) {
    // In chunks: first every hash of the chunk is looked up, the index entries read `ahead` hashes
    // before their turn so that the reads overlap, and its slot's records are fetched; then the
    // chunk's slots are used, which moves each to the front of the use order in turn.
    constexpr uint32_t chunk = 64;
    constexpr uint32_t ahead = 8;
    uint32_t slots[chunk];
    // The loop below prefetches eight hashes ahead of its position, so the first eight need their
    // own start.
    for (uint32_t i = 0; i < count && i < ahead; ++i) hashMap.prefetch(wanted[i]);
    // A count of 150 runs as chunks of 64, 64 and 22.
    for (uint32_t first = 0; first < count; first += chunk) {
        const uint32_t n = std::min(chunk, count - first);
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t i = first + k;
            if (i + ahead < count) hashMap.prefetch(wanted[i + ahead]);
            const uint32_t slot = hashMap.find(wanted[i]);
            slots[k] = slot;
            if (slot == SlotIndex::none) continue;
            __builtin_prefetch(&replacements[slot]);
            __builtin_prefetch(&textureDimensions[slot]);
            useOrder.prefetch(slot);
        }
        // Slots found in the first pass stay valid because nothing is added or evicted in between.
        // A hash that occurs twice is simply moved to the front again.
        for (uint32_t k = 0; k < n; ++k) {
            TextureUse& use = uses[first + k];
            const uint32_t slot = slots[k];
            use.scale = {1.0f, 1.0f};
            use.hasMipmaps = false;
            use.halfShift = false;
            if (slot == SlotIndex::none) {
                use.index = neutralSlot;
                continue;
            }
            use.index = slot;
            useSlot(slot, frame, use.scale, use.dimensions, use.hasReplacement, use.hasMipmaps, use.halfShift);
        }
    }
}

// Without a replacement, scale, hasMipmaps and halfShift are not written, so callers set their
// defaults first.
void TextureMap::useSlot(uint32_t slot, uint64_t frame, std::array<float, 2>& scale, std::array<float, 3>& dimensions,
                         bool& hasReplacement, bool& hasMipmaps, bool& halfShift) {
    const Texture* replacement = replacements[slot];
    hasReplacement = replacement != nullptr;
    if (hasReplacement) {
        scale = replacementScales[slot];
        dimensions = replacementDimensions[slot];
        // A single level is just the base image.
        hasMipmaps = replacement->mipmaps >= 2;
        halfShift = halfShiftBits[slot];
    } else {
        dimensions = textureDimensions[slot];
    }
    useOrder.moveToFront(slot, frame);
}

// Walks from the least recently used slot towards the front. The hashes it returns are those
// TextureManager::removeHashes must forget, or their textures would not be requested again.
bool TextureMap::evict(uint64_t frame, std::vector<uint64_t>& evictedHashes) {
    evictedHashes.clear();
    uint32_t slot = useOrder.back();
    while (slot != UseOrder::none) {
        // Read first, because removing the slot takes it out of the order.
        const uint32_t nextSlot = useOrder.towardsFront(slot);
        const uint64_t lastUse = useOrder.lastUse(slot);
        const uint64_t age = lastUse - creationFrames[slot];
        // The longer a texture was in use, the longer it is kept. Created in frame 100 and last
        // used in 130, it goes at frame 160; one used in a single frame goes after 8, one used
        // over 1000 frames after 128.
        const uint64_t threshold = std::clamp(age, shortestGrace, longestGrace);
        if (frame - lastUse >= threshold) {
            // Handed to texturesToDelete instead of being destroyed during the walk.
            texturesToDelete.push_back(std::move(textures[slot]));
            replacementScales[slot] = {1.0f, 1.0f};
            const uint64_t hash = hashes[slot];
            hashes[slot] = 0;
            creationFrames[slot] = 0;
            freeSlots.push_back(slot);
            hashMap.erase(hash);
            evictedHashes.push_back(hash);
            useOrder.remove(slot);
            if (refCountedBits[slot] && replacements[slot] != nullptr) {
                replacementMap.releaseTexture(replacements[slot]);
            }
            replacements[slot] = nullptr;
            halfShiftBits[slot] = false;
            refCountedBits[slot] = false;
        } else if (lastUse == frame) {
            // Slots nearer the front were added or used after this one, so the walk can end.
            break;
        }
        slot = nextSlot;
    }
    return !evictedHashes.empty();
}

// Drops the pointers without calling releaseTexture, so the reference counts are not touched here.
// The old scales may stay, as useSlot reads them only when there is a replacement.
void TextureMap::clearReplacements() {
    for (size_t slot = 0; slot < replacements.size(); ++slot) {
        if (replacements[slot] == nullptr) continue;
        replacements[slot] = nullptr;
        halfShiftBits[slot] = false;
        refCountedBits[slot] = false;
        slotVersions[slot] += 1;
    }
    mapVersion += 1;
}

Texture* TextureMap::getTexture(uint32_t slot) const {
    // Null both for a slot out of range and for one whose texture was evicted.
    return slot < textures.size() ? textures[slot].get() : nullptr;
}

void TextureMap::setNeutralTexture(std::unique_ptr<Texture> texture) {
    textureDimensions[neutralSlot] = {float(texture->width), float(texture->height), 1.0f};
    textures[neutralSlot] = std::move(texture);
    slotVersions[neutralSlot] += 1;
    mapVersion += 1;
}

} // namespace Lumara
