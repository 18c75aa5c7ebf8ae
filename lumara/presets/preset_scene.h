// A scene preset: the lighting and tone parameters of a whole scene. The running renderer uses only
// the values of a new preset: every draw-call group set and every framebuffer pair's render
// parameters carry a copy of them. This is the record with those values; the preset libraries add
// the JSON form and the editor.
#pragma once

namespace Lumara {

struct PresetScene {
    bool enabled = true;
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
