// Stand-in for the texture cache: it holds no replacement packs, so no texture hash has a
// replacement. The cache with its upload threads, replacement maps and eviction replaces it behind
// this header.
#pragma once

#include <cstdint>

namespace Lumara {

class TextureCache {
public:
    // Whether a loaded replacement pack has an entry for the hash: never, as the stand-in loads none.
    bool hasReplacement(uint64_t hash) const;
};

} // namespace Lumara
