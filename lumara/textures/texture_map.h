// The table behind the texture cache: one slot per texture hash, with the texture made for it, the
// replacement installed over it, what the renderer needs to sample either, and the use order that
// decides when a slot is evicted. Slots are stable indices into parallel arrays, so the renderer
// binds every texture as one array and names a texture by its slot. The map has no lock: the cache
// calls it under its texture-map mutex.
#pragma once

#include "lumara/frame/texture_source.h"
#include "lumara/textures/replacement_map.h"
#include "lumara/textures/slot_index.h"
#include "lumara/textures/texture.h"
#include "lumara/textures/use_order.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Lumara {

class TextureMap {
public:
    // Slot 0 is kept for the texture an unknown hash samples; it is never given to a hash.
    static constexpr uint32_t neutralSlot = 0;

    TextureMap();
    ~TextureMap() = default;

    TextureMap(const TextureMap&) = delete;
    TextureMap& operator=(const TextureMap&) = delete;

    // Gives the texture the most recently freed slot, or a new one.
    void add(uint64_t hash, uint64_t creationFrame, std::unique_ptr<Texture> texture);
    // Installs a replacement over the hash's texture; nothing for a hash without a slot.
    void replace(uint64_t hash, Texture* replacement, bool halfShift, bool refCounted);
    // The hash's slot and what sampling it needs, and marks it used at the frame; false with slot 0
    // and scale (1, 1) for a hash without a slot.
    bool use(uint64_t hash, uint64_t frame, uint32_t& slot, std::array<float, 2>& scale,
             std::array<float, 3>& dimensions, bool& hasReplacement, bool& hasMipmaps, bool& halfShift);
    // The uses of many hashes in order, as that many calls of use() make them (an unknown hash gives
    // slot 0 and scale (1, 1), its other fields untouched); faster, as it reads ahead.
    void useMany(const uint64_t* wanted, uint32_t count, uint64_t frame, TextureUse* uses);
    // Evicts the slots left unused for their grace period (8 to 128 frames, the longer the longer
    // they were in use) into the deletion list; true when it wrote any hash.
    bool evict(uint64_t frame, std::vector<uint64_t>& evictedHashes);
    void clearReplacements();
    // Null for a free slot or one past the arrays.
    Texture* getTexture(uint32_t slot) const;
    // The texture slot 0 holds.
    void setNeutralTexture(std::unique_ptr<Texture> texture);

    SlotIndex hashMap;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::array<float, 3>> textureDimensions;
    std::vector<Texture*> replacements; // not owned
    std::vector<std::array<float, 3>> replacementDimensions;
    std::vector<bool> halfShiftBits;
    std::vector<bool> refCountedBits;
    std::vector<std::array<float, 2>> replacementScales;
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> slotVersions;
    std::vector<uint64_t> creationFrames;
    uint32_t mapVersion = 0;
    UseOrder useOrder; // every live slot, most recently used first, with its last use
    std::vector<std::unique_ptr<Texture>> texturesToDelete;
    ReplacementMap replacementMap;
    uint8_t replacementsEnabled = 1;

private:
    uint32_t appendSlot();
    void useSlot(uint32_t slot, uint64_t frame, std::array<float, 2>& scale, std::array<float, 3>& dimensions,
                 bool& hasReplacement, bool& hasMipmaps, bool& halfShift);
};

} // namespace Lumara
