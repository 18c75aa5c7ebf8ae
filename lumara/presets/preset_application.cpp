/*
 * Applies matched presets to a draw call in the order given, first the material fields and the
 * interpolation switch, then the lights of the named light preset. Each light is copied, placed
 * and tinted before it joins the list, so the library's entries stay unchanged.
 */
#include "lumara/presets/preset_application.h"

namespace Lumara {

namespace {

// Blends from 1 to the channel's value as tint goes from 0 to 1: tint 0.5 and channel 0.2 give
// 0.6.
float tintFactor(float tint, float channel) {
    return 1.0f + tint * (channel - 1.0f);
}

void tintColors(LightDescription& light, float tint, const float (&color)[4]) {
    if (tint <= 0.0f) return;
    for (int i = 0; i < 3; ++i) {
        light.diffuseColor[i] *= tintFactor(tint, color[i]);
        light.specularColor[i] *= tintFactor(tint, color[i]);
    }
}

void attenuate(LightDescription& light, float attenuation, float alpha) {
    if (attenuation > 0.0f) light.attenuationRadius *= tintFactor(attenuation, alpha);
}

} // namespace

// Factors multiply up: radius 500 at scale 2 is 1000, and attenuation 0.5 with alpha 0.4 makes it
// 700. Direction, point radius and shadow offset are not scaled.
LightDescription placePresetLight(const LightDescription& light, const PresetMaterial& material,
                                  const PresetLightPlacement& placement) {
    LightDescription placed = light;
    for (int i = 0; i < 3; ++i)
        placed.position[i] = light.position[i] * material.lightScale + placement.translation[i];
    placed.attenuationRadius = light.attenuationRadius * material.lightScale;
    tintColors(placed, material.lightPrimColorTint, placement.primColor);
    attenuate(placed, material.lightPrimAlphaAttenuation, placement.primColor[3]);
    tintColors(placed, material.lightEnvColorTint, placement.envColor);
    attenuate(placed, material.lightEnvAlphaAttenuation, placement.envColor[3]);
    return placed;
}

size_t applyMaterialPresets(std::span<const uint32_t> indices, const std::vector<PresetMaterial>& materials,
                            const PresetLightsLibrary& lightLibrary, const PresetLightPlacement& placement,
                            MaterialAttributes& material, bool& interpolation,
                            std::vector<LightDescription>& lights, size_t lightCapacity) {
    size_t dropped = 0;
    for (uint32_t index : indices) {
        // An index out of range throws, with the earlier presets already applied.
        const PresetMaterial& preset = materials.at(index);
        preset.description.applyEnabledTo(material);
        // No enable bit guards this, so each preset overwrites it; with no indices it keeps the
        // caller's value.
        interpolation = preset.interpolationEnabled;
        if (preset.lightPresetName.empty()) continue;
        const auto lightPreset = lightLibrary.presetMap.find(preset.lightPresetName);
        // An unknown light preset name skips only the lights; the material fields above stay
        // applied.
        if (lightPreset == lightLibrary.presetMap.end()) continue;
        for (const auto& [name, entry] : lightPreset->second.lights) {
            if (!entry.enabled) continue;
            // Entries already in the list count: with 6 present, capacity 8 and 4 enabled lights,
            // 2 are added and 2 dropped. The loop goes on when full so that the count is complete.
            if (lights.size() >= lightCapacity) {
                ++dropped;
                continue;
            }
            lights.push_back(placePresetLight(entry.description, preset, placement));
        }
    }
    return dropped;
}

} // namespace Lumara
