// The distinct light directions that a projection's draw calls used, each with its colours summed
// with weights, from which one representative light of the projection is picked at the end of a
// frame. This header holds the list itself; adding lights and picking the strongest belong to the
// vertex-processing side that fills it.
#pragma once

#include <vector>

namespace Lumara {

struct LightList {
    struct Entry {
        float direction[3];        // the light's signed direction bytes / 127
        float weightedColorSum[3]; // colour times weight, summed
        float weightSum;
    };

    std::vector<Entry> entries;

    void reset() { entries.clear(); }
};

} // namespace Lumara
