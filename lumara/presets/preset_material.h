// A material preset: the material values it overrides in the draw calls a draw-call preset matches,
// and the light preset whose lights travel with those draw calls.
//
// JSON form: the base's "enabled", "description" (the material record's object; required, an entry
// without it is skipped), "lightPresetName", the four tints and attenuations (0 when missing),
// "lightScale" (1 when missing) and "interpolationEnabled" (true when missing).
#pragma once

#include "lumara/presets/material_attributes.h"
#include "lumara/presets/preset_base.h"

#include <string>

namespace Lumara {

class PresetMaterial : public PresetBase {
public:
    // Returns false, changing nothing but "enabled", when "description" is missing or not an object.
    bool readJson(const nlohmann::json& in) override;
    bool writeJson(nlohmann::json& out) const override;

    MaterialAttributes description; // every word 0: a new preset overrides nothing
    std::string lightPresetName;
    float lightPrimColorTint = 0.0f;
    float lightPrimAlphaAttenuation = 0.0f;
    float lightEnvColorTint = 0.0f;
    float lightEnvAlphaAttenuation = 0.0f;
    float lightScale = 1.0f;
    bool interpolationEnabled = true;
};

} // namespace Lumara
