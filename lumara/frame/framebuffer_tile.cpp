/*
 * Hashes a framebuffer tile's raw bytes, so any padding counts too.
 */
#include "lumara/frame/framebuffer_operation.h"

#include <xxhash.h>

namespace Lumara {

uint64_t FramebufferTile::hash() const {
    return XXH3_64bits(this, sizeof(FramebufferTile));
}

} // namespace Lumara
