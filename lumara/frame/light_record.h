// One light of a projection or of a workload's light list, in the layout the GPU reads (80 bytes).
#pragma once

#include <cstdint>

namespace Lumara {

struct LightRecord {
    float position[3];
    float direction[3];
    float diffuseColor[3];
    float attenuationRadius;
    float pointRadius;
    float spotFalloffCosine;
    float spotMaxCosine;
    float specularColor[3];
    float shadowOffset;
    float attenuationExponent;
    float flickerIntensity;
    uint32_t groupBits;
};

static_assert(sizeof(LightRecord) == 80);

} // namespace Lumara
