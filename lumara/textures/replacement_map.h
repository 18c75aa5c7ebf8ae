// Stand-in for the replacement map: no replacement pack is loaded, so it holds no loaded textures,
// no hash versions and no references to count. The texture map and the cache already call it where
// installed replacements are acquired, released and trimmed; the pack loader replaces it.
#pragma once

#include "lumara/textures/texture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Lumara {

class ReplacementMap {
public:
    // Hash versions of the loaded packs: none.
    std::vector<uint32_t> hashVersions;

    // Reference counting of evictable loaded textures; with none loaded there is nothing to count.
    void acquireTexture(Texture* texture);
    void releaseTexture(Texture* texture);
    // Moves replacement textures no slot uses into the deletion list while the pool is over budget:
    // with none loaded, nothing moves.
    void evict(std::vector<std::unique_ptr<Texture>>& texturesToDelete);
};

} // namespace Lumara
