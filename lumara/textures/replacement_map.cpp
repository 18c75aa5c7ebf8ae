#include "lumara/textures/replacement_map.h"

namespace Lumara {

void ReplacementMap::addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t packIndex,
                                      const std::string& relativePath, bool evictable) {
    loadedTextures.push_back({std::move(texture), packIndex, relativePath, evictable});
}

void ReplacementMap::acquireTexture(Texture*) {}

void ReplacementMap::releaseTexture(Texture*) {}

void ReplacementMap::evict(std::vector<std::unique_ptr<Texture>>&) {}

} // namespace Lumara
