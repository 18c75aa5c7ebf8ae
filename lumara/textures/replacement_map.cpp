#include "lumara/textures/replacement_map.h"

namespace Lumara {

void ReplacementMap::acquireTexture(Texture*) {}

void ReplacementMap::releaseTexture(Texture*) {}

void ReplacementMap::evict(std::vector<std::unique_ptr<Texture>>&) {}

} // namespace Lumara
