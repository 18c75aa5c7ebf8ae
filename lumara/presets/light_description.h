// One light as the renderer's light lists hold it: the workload's list, which the preset lights join
// at the end of a frame, and the projections' lists (80 bytes, the layout the GPU reads). The same
// record is the description a light preset's light carries; field names are the JSON keys.
//
// JSON form: an object of the 12 fields, floats widened to doubles, the colours and vectors as
// arrays, groupBits as an unsigned number. A missing key gives direction (0, -10, 0), diffuse
// (1, 1, 1), attenuationRadius 500, pointRadius 5, both cosines 1, specular (0.5, 0.5, 0.5),
// shadowOffset 5, attenuationExponent 1, groupBits 1 and 0 elsewhere.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace Lumara {

// Value-initialised, every word is 0.
struct LightDescription {
    float position[3] = {};
    float direction[3] = {};
    float diffuseColor[3] = {};
    float attenuationRadius = 0.0f;
    float pointRadius = 0.0f;
    float spotFalloffCosine = 0.0f; // 1 for both cosines: no cone
    float spotMaxCosine = 0.0f;
    float specularColor[3] = {};
    float shadowOffset = 0.0f;
    float attenuationExponent = 0.0f;
    float flickerIntensity = 0.0f;
    uint32_t groupBits = 0;
};

static_assert(sizeof(LightDescription) == 80);

void to_json(nlohmann::json& out, const LightDescription& light);
// Raises the JSON library's errors (not an object, a value of the wrong type, a short vector); the
// record is then left partly read, so callers read into a scratch record.
void from_json(const nlohmann::json& in, LightDescription& light);

} // namespace Lumara
