/*
 * Converts a light to and from its JSON object, one key for each field. The reader assigns every
 * field, from the key or from a default, so after a successful read nothing of the record's
 * earlier contents remains.
 */
#include "lumara/presets/light_description.h"

#include "lumara/presets/preset_json.h"

namespace Lumara {

// Every float fits a double exactly, so a value written here narrows back to the same float when
// read.
void to_json(nlohmann::json& out, const LightDescription& light) {
    out = nlohmann::json::object();
    out["position"] = vectorJson(light.position);
    out["direction"] = vectorJson(light.direction);
    out["diffuseColor"] = vectorJson(light.diffuseColor);
    out["attenuationRadius"] = double(light.attenuationRadius);
    out["pointRadius"] = double(light.pointRadius);
    out["spotFalloffCosine"] = double(light.spotFalloffCosine);
    out["spotMaxCosine"] = double(light.spotMaxCosine);
    out["specularColor"] = vectorJson(light.specularColor);
    out["shadowOffset"] = double(light.shadowOffset);
    out["attenuationExponent"] = double(light.attenuationExponent);
    out["flickerIntensity"] = double(light.flickerIntensity);
    out["groupBits"] = light.groupBits;
}

// The defaults describe a usable light and differ from a value-initialised record: without its
// key, attenuationRadius becomes 500, not 0. The float literals also make value() return floats;
// an integer default would cut 0.5 to 0.
void from_json(const nlohmann::json& in, LightDescription& light) {
    readVector(in, "position", light.position, {0.0f, 0.0f, 0.0f});
    readVector(in, "direction", light.direction, {0.0f, -10.0f, 0.0f});
    readVector(in, "diffuseColor", light.diffuseColor, {1.0f, 1.0f, 1.0f});
    light.attenuationRadius = in.value("attenuationRadius", 500.0f);
    light.pointRadius = in.value("pointRadius", 5.0f);
    light.spotFalloffCosine = in.value("spotFalloffCosine", 1.0f);
    light.spotMaxCosine = in.value("spotMaxCosine", 1.0f);
    readVector(in, "specularColor", light.specularColor, {0.5f, 0.5f, 0.5f});
    light.shadowOffset = in.value("shadowOffset", 5.0f);
    light.attenuationExponent = in.value("attenuationExponent", 1.0f);
    light.flickerIntensity = in.value("flickerIntensity", 0.0f);
    light.groupBits = in.value("groupBits", 1u);
}

} // namespace Lumara
