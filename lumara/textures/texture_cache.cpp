#include "lumara/textures/texture_cache.h"

namespace Lumara {

bool TextureCache::hasReplacement(uint64_t) const {
    return false;
}

} // namespace Lumara
