/*
 * Hashes the key's bytes directly; four 32-bit fields leave no padding.
 */
#include "lumara/frame/render_target_key.h"

#include <xxhash.h>

namespace Lumara {

uint64_t RenderTargetKey::hash() const {
    return XXH3_64bits(this, sizeof(*this));
}

} // namespace Lumara
