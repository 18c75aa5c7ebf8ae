/*
 * Converts a scene preset to and from JSON, the colours through the shared vector helpers and the
 * other fields directly. Reading replaces every field, so keys absent from the entry reset their
 * values instead of keeping the current ones.
 */
#include "lumara/presets/preset_scene.h"

#include "lumara/presets/preset_json.h"

namespace Lumara {

bool PresetScene::readJson(const nlohmann::json& in) {
    // The base stores `enabled` straight into this object, so that flag stays changed even if a
    // later key raises an error.
    if (!PresetBase::readJson(in)) return false;
    // Read into a copy so that a value of the wrong type leaves the preset as it was.
    PresetScene read = *this;
    read.estimateAmbientLight = in.value("estimateAmbientLight", true);
    read.ambientLightIntensity = in.value("ambientLightIntensity", 0.03f);
    readVector(in, "ambientBaseColor", read.ambientBaseColor, {});
    readVector(in, "ambientNoGIColor", read.ambientNoGIColor, {});
    readVector(in, "eyeLightDiffuseColor", read.eyeLightDiffuseColor, {});
    readVector(in, "eyeLightSpecularColor", read.eyeLightSpecularColor, {});
    // The fallback's type also selects the conversion: with a plain integer 0 here, a stored 0.75
    // would be read as 0.
    read.giDiffuseStrength = in.value("giDiffuseStrength", 0.0f);
    read.giBackgroundStrength = in.value("giBackgroundStrength", 0.0f);
    read.tonemapExposure = in.value("tonemapExposure", 0.0f);
    read.tonemapWhite = in.value("tonemapWhite", 0.0f);
    read.tonemapBlack = in.value("tonemapBlack", 0.0f);
    read.minLuminance = in.value("minLuminance", 0.0f);
    read.luminanceRange = in.value("luminanceRange", 0.0f);
    read.lumaUpdateTime = in.value("lumaUpdateTime", 0.0f);
    *this = read;
    return true;
}

bool PresetScene::writeJson(nlohmann::json& out) const {
    if (!PresetBase::writeJson(out)) return false;
    out["estimateAmbientLight"] = estimateAmbientLight;
    // Written as the float's exact value, so 0.03f appears as 0.029999999329447746 and reads back
    // unchanged.
    out["ambientLightIntensity"] = double(ambientLightIntensity);
    // Goes out as an array of three numbers, the form readVector expects; a shorter array would
    // raise an error on loading.
    out["ambientBaseColor"] = vectorJson(ambientBaseColor);
    out["ambientNoGIColor"] = vectorJson(ambientNoGIColor);
    out["eyeLightDiffuseColor"] = vectorJson(eyeLightDiffuseColor);
    out["eyeLightSpecularColor"] = vectorJson(eyeLightSpecularColor);
    out["giDiffuseStrength"] = double(giDiffuseStrength);
    out["giBackgroundStrength"] = double(giBackgroundStrength);
    out["tonemapExposure"] = double(tonemapExposure);
    out["tonemapWhite"] = double(tonemapWhite);
    out["tonemapBlack"] = double(tonemapBlack);
    out["minLuminance"] = double(minLuminance);
    out["luminanceRange"] = double(luminanceRange);
    out["lumaUpdateTime"] = double(lumaUpdateTime);
    return true;
}

} // namespace Lumara
