// What draw-call matching learns about one workload of a group set: how its view-projections, world
// transforms, tiles and look-at vectors continue those of the previous workload and which of the
// previous workload's entries are already paired. Grouping leaves every record zero (not valid);
// matching fills them.
#pragma once

#include "lumara/frame/transform_interpolation.h"

#include <cstdint>
#include <vector>

namespace Lumara {

// A growable bit array; resizing clears it.
struct BitSet {
    std::vector<uint32_t> words;
    uint32_t bitCount = 0;

    void resize(uint32_t bits) {
        bitCount = bits;
        words.assign((bits + 31) / 32, 0u);
    }
    bool test(uint32_t bit) const { return (words[bit / 32] >> (bit % 32)) & 1; }
    void set(uint32_t bit) { words[bit / 32] |= 1u << (bit % 32); }
};

struct TileInterpolation {
    float offset[4] = {0, 0, 0, 0}; // per-frame step of uls, ult, lrs, lrt
    float base[4] = {0, 0, 0, 0};
    uint8_t valid = 0;
};

struct LookAtInterpolation {
    float xDelta[4] = {0, 0, 0, 0};
    float yDelta[4] = {0, 0, 0, 0};
    uint8_t valid = 0;
};

struct WorkloadInterpolation {
    std::vector<TransformInterpolation> viewProjections; // one per view-projection
    std::vector<TransformInterpolation> worldTransforms; // one per world transform
    std::vector<TileInterpolation> tiles;     // one per RDP tile
    std::vector<LookAtInterpolation> lookAts; // one per look-at entry
    BitSet usedPrevWorldTransforms;
    BitSet usedPrevTiles;
    BitSet usedPrevLookAts;
    uint32_t prevSlot = 0;
    bool valid = false;
};

} // namespace Lumara
