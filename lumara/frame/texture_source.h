// What the framebuffer renderer reads of the texture cache, which sits above the frame pipeline and
// implements this: a copy of its texture slots for one frame, and the use of textures by hash.
#pragma once

#include "ferrin/render_texture.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Lumara {

// One slot of the texture map as a frame sees it; all null where the slot is free.
struct TextureSlotSnapshot {
    uint32_t version = 0;
    bool occupied = false;
    ferrin::RenderTexture* texture = nullptr;     // the decoded image, or null for a raw TMEM texture
    ferrin::RenderTexture* tmem = nullptr;        // the raw TMEM bytes
    ferrin::RenderTexture* replacement = nullptr; // an installed replacement's image
};

struct TextureMapSnapshot {
    std::vector<TextureSlotSnapshot> slots;
    std::vector<uint32_t> freeSlots; // reusable slots, used as a stack
    uint32_t mapVersion = 0;
    bool replacementsEnabled = true;
};

// How a draw samples one texture.
struct TextureUse {
    uint32_t index = 0; // slot; 0 with scale (1, 1) when the texture is unknown
    std::array<float, 2> scale = {1.0f, 1.0f};
    std::array<float, 3> dimensions = {0.0f, 0.0f, 0.0f};
    bool hasReplacement = false;
    bool hasMipmaps = false;
    bool halfShift = false;
};

class RendererTextureSource {
public:
    virtual ~RendererTextureSource() = default;
    // Fills `out` under the source's map lock.
    virtual void snapshot(TextureMapSnapshot& out) = 0;
    // The texture's slot and sampling, marking it used at the frame; false for an unknown hash.
    virtual bool useTexture(uint64_t hash, uint64_t submissionFrame, TextureUse& use) = 0;
    // The textures of `count` hashes in order, as many calls of useTexture would give them; a source
    // with a lock takes it once for all of them.
    virtual void useTextures(const uint64_t* hashes, uint32_t count, uint64_t submissionFrame, TextureUse* uses) {
        for (uint32_t i = 0; i < count; ++i) useTexture(hashes[i], submissionFrame, uses[i]);
    }
    // The raw TMEM bytes uploaded under the hash (a palette's, say), marking them used at the frame;
    // null for an unknown hash or a source without them.
    virtual ferrin::RenderTexture* useTMEMTexture(uint64_t hash, uint64_t submissionFrame) {
        (void)hash;
        (void)submissionFrame;
        return nullptr;
    }
    // Around a frame that samples the source's textures: a texture released meanwhile is freed only
    // once the frame let go. The calling thread releases the hold it took last.
    virtual void holdTextures() = 0;
    virtual void releaseTextures() = 0;
};

} // namespace Lumara
