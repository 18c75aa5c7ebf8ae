// The texture cache as the framebuffer renderer reads it: a frame's copy of the texture map's slots,
// taken under the cache's map lock, and the use of textures by hash, one or a frame's at a time.
#pragma once

#include "lumara/frame/texture_source.h"
#include "lumara/textures/texture_cache.h"

namespace Lumara {

class TextureCacheSource final : public RendererTextureSource {
public:
    explicit TextureCacheSource(TextureCache& cache) : cache_(cache) {}

    void snapshot(TextureMapSnapshot& out) override;
    bool useTexture(uint64_t hash, uint64_t submissionFrame, TextureUse& use) override;
    void useTextures(const uint64_t* hashes, uint32_t count, uint64_t submissionFrame, TextureUse* uses) override;
    ferrin::RenderTexture* useTMEMTexture(uint64_t hash, uint64_t submissionFrame) override;
    void holdTextures() override { cache_.incrementLock(); }
    void releaseTextures() override { cache_.decrementLock(); }

    // The map's slots as the renderer sees them; the caller holds the map's lock.
    static void copySlots(const TextureMap& map, TextureMapSnapshot& out);
    // The map's use of each hash in order; the caller holds the map's lock.
    static void useSlots(TextureMap& map, const uint64_t* hashes, uint32_t count, uint64_t submissionFrame,
                         TextureUse* uses);

private:
    TextureCache& cache_;
};

} // namespace Lumara
