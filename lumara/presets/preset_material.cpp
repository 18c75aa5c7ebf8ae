/*
 * Converts a material preset to and from JSON. Reading builds a complete copy and assigns it at
 * the end, so an error raised midway leaves only the flag changed.
 */
#include "lumara/presets/preset_material.h"

#include <nlohmann/json.hpp>

namespace Lumara {

bool PresetMaterial::readJson(const nlohmann::json& in) {
    if (!PresetBase::readJson(in)) return false;
    const auto found = in.find("description");
    if (found == in.end() || !found->is_object()) return false;
    // Copied after the base has read, so the copy carries the new `enabled` and the final
    // assignment keeps it.
    PresetMaterial read = *this;
    // Starts from a new record so that no word of the previous description survives the load.
    read.description = MaterialAttributes();
    from_json(*found, read.description);
    read.lightPresetName = in.value("lightPresetName", std::string());
    read.lightPrimColorTint = in.value("lightPrimColorTint", 0.0f);
    read.lightPrimAlphaAttenuation = in.value("lightPrimAlphaAttenuation", 0.0f);
    read.lightEnvColorTint = in.value("lightEnvColorTint", 0.0f);
    read.lightEnvAlphaAttenuation = in.value("lightEnvAlphaAttenuation", 0.0f);
    read.lightScale = in.value("lightScale", 1.0f);
    read.interpolationEnabled = in.value("interpolationEnabled", true);
    *this = read;
    return true;
}

bool PresetMaterial::writeJson(nlohmann::json& out) const {
    if (!PresetBase::writeJson(out)) return false;
    out["description"] = description;
    out["lightPresetName"] = lightPresetName;
    // Widening is exact: 0.1f is written as 0.10000000149011612 and narrows back to the same
    // float.
    out["lightPrimColorTint"] = double(lightPrimColorTint);
    out["lightPrimAlphaAttenuation"] = double(lightPrimAlphaAttenuation);
    out["lightEnvColorTint"] = double(lightEnvColorTint);
    out["lightEnvAlphaAttenuation"] = double(lightEnvAlphaAttenuation);
    out["lightScale"] = double(lightScale);
    out["interpolationEnabled"] = interpolationEnabled;
    return true;
}

} // namespace Lumara
