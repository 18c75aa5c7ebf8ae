// A scene preset: the lighting and tone parameters of a whole scene. The running renderer uses only
// the values of a new preset: every draw-call group set and every framebuffer pair's render
// parameters carry a copy of them.
//
// JSON form: the base's "enabled", "estimateAmbientLight" as a boolean (it must be one), the four
// colours as arrays of three numbers and the other fields as numbers (floats widened to doubles; a
// boolean reads as 0 or 1). A missing key gives the value of an empty scene: estimateAmbientLight
// true, ambientLightIntensity 0.03 and 0 for every other field, not the new preset's values.
#pragma once

#include "lumara/presets/preset_base.h"

namespace Lumara {

class PresetScene : public PresetBase {
public:
    bool readJson(const nlohmann::json& in) override;
    bool writeJson(nlohmann::json& out) const override;

    bool estimateAmbientLight = true;
    float ambientLightIntensity = 0.03f;
    float ambientBaseColor[3] = {0.03f, 0.03f, 0.03f};
    float ambientNoGIColor[3] = {0.03f, 0.03f, 0.03f};
    float eyeLightDiffuseColor[3] = {0.008f, 0.008f, 0.008f};
    float eyeLightSpecularColor[3] = {0.004f, 0.004f, 0.004f};
    float giDiffuseStrength = 1.5f;
    float giBackgroundStrength = 0.5f;
    float tonemapExposure = 0.35f;
    float tonemapWhite = 1.05f;
    float tonemapBlack = 0.0f;
    float minLuminance = 0.3f;
    float luminanceRange = 0.0f;
    float lumaUpdateTime = 1.1f;
};

} // namespace Lumara
