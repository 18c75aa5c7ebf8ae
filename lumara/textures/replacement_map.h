// Stand-in for the replacement map: no replacement pack is loaded by a pack loader yet, so it has no
// hash versions, installs no replacement and counts no references. It keeps the packs' file systems,
// which the stream workers read, and the textures streamed from them. The texture map and the cache
// already call it where installed replacements are acquired, released and trimmed; the pack loader
// replaces it.
#pragma once

#include "lumara/app/file_system.h"
#include "lumara/textures/texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumara {

class ReplacementMap {
public:
    struct LoadedTexture {
        std::unique_ptr<Texture> texture;
        uint32_t packIndex = 0;
        std::string relativePath;
        bool evictable = true;
    };

    // Hash versions of the loaded packs: none.
    std::vector<uint32_t> hashVersions;
    // One per pack, in pack order.
    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    // Replacement textures loaded from the packs, in the order they arrived.
    std::vector<LoadedTexture> loadedTextures;

    void addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t packIndex, const std::string& relativePath,
                          bool evictable);

    // Reference counting of installed replacements; with none installed there is nothing to count.
    void acquireTexture(Texture* texture);
    void releaseTexture(Texture* texture);
    // Moves replacement textures no slot uses into the deletion list while the pool is over budget:
    // with no pool kept, nothing moves.
    void evict(std::vector<std::unique_ptr<Texture>>& texturesToDelete);
};

} // namespace Lumara
