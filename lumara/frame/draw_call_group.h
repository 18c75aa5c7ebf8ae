// The draw calls of one background image, kept together so that a replacement texture can stand in
// for the whole image: a run of consecutive draw calls of one projection, keyed by the image's
// replacement hash. Not to be confused with the grouping of projections by camera.
#pragma once

#include <cstdint>

namespace Lumara {

struct DrawCallGroup {
    uint32_t pairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t drawCallIndex = 0; // first draw call in that projection
    uint32_t drawCallCount = 0;
    uint64_t key = 0;
};

} // namespace Lumara
