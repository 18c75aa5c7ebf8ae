// The distinct light directions that a projection's draw calls used, each with its colours summed
// with weights, from which one representative light of the projection is picked at the end of a
// frame.
#pragma once

#include "lumara/frame/light_record.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Lumara {

struct LightList {
    struct Entry {
        float direction[3];        // the light's signed direction bytes / 127
        float weightedColorSum[3]; // colour times weight, summed
        float weightSum;
    };

    // A light as the geometry processor holds it: four host-order words of the console's 16-byte
    // record (colour bytes and the point-light marker, the colour copy, the direction bytes, padding).
    using RawLight = std::array<uint32_t, 4>;

    std::vector<Entry> entries;

    void reset() { entries.clear(); }
    // Weighs the light's colour by its squared length and adds it to the entry of the same
    // direction. With skipPointLights, a light marked as a point light is left out.
    void addLight(const RawLight& light, bool skipPointLights);
    // The entry with the largest weight as a distant light `distance` away along its direction, its
    // colour scaled by intensity; a warm default light when no entry weighs anything.
    LightRecord pickStrongest(float intensity, float distance) const;
};

} // namespace Lumara
