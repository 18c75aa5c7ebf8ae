// Applying matched material presets to one draw call: their enabled material fields, their
// interpolation switch, and the enabled lights of the light presets they name, placed at the draw
// call and tinted by its colours.
#pragma once

#include "lumara/presets/light_description.h"
#include "lumara/presets/material_attributes.h"
#include "lumara/presets/preset_libraries.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Lumara {

// What places and tints the preset lights of one draw call.
struct PresetLightPlacement {
    float translation[3] = {}; // of the draw call's world transform
    float primColor[4] = {};
    float envColor[4] = {};
};

// The light moved to the draw call (position scaled by the material's lightScale plus the
// translation, attenuation radius scaled too), then, for each tint or attenuation t above 0 in the
// order primitive colour, primitive alpha, environment colour, environment alpha, the colours or the
// radius multiplied by 1 + t x (channel - 1).
LightDescription placePresetLight(const LightDescription& light, const PresetMaterial& material,
                                  const PresetLightPlacement& placement);

// Applies the materials at `indices` one after the other, so that a later one wins a field both
// enable and its interpolation switch wins too; for each that names a light preset of `lightLibrary`,
// appends that preset's enabled lights (in name order, placed at the draw call) to `lights`. Neither
// the material preset's nor the light preset's own `enabled` is consulted. Lights beyond
// `lightCapacity` entries of `lights` are dropped; returns how many were.
size_t applyMaterialPresets(std::span<const uint32_t> indices, const std::vector<PresetMaterial>& materials,
                            const PresetLightsLibrary& lightLibrary, const PresetLightPlacement& placement,
                            MaterialAttributes& material, bool& interpolation,
                            std::vector<LightDescription>& lights, size_t lightCapacity);

} // namespace Lumara
