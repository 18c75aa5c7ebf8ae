/*
 * Shows the scene presets through the common list and edits the selected one in place. The widgets
 * write straight into the preset in the library map, and drawProperties reports no change to its
 * caller.
 */
#include "lumara/inspector/preset_scene_inspector.h"

#include <limits>

namespace Lumara {

bool PresetSceneLibraryInspector::drawList(PresetSceneLibrary& library) {
    // The default-constructed PresetScene is what "New preset" copies; it need only live for this
    // call.
    return PresetLibraryInspector::drawList(library, "##scenePresets", PresetScene());
}

void PresetSceneLibraryInspector::drawProperties(PresetSceneLibrary& library) {
    if (selectedPresetName.empty()) return;
    const auto found = library.presetMap.find(selectedPresetName);
    // A selection whose preset is no longer in the map draws nothing.
    if (found == library.presetMap.end()) return;
    PresetScene& preset = found->second;

    constexpr float speed = 0.01f;
    constexpr const char* format = "%.3f";
    // With the name in the ID, the same widget counts as another one for another preset, so its
    // ImGui state does not carry over when the selection changes.
    ImGui::PushID(selectedPresetName.c_str());
    ImGui::Checkbox("Estimate Ambient", &preset.estimateAmbientLight);
    // Only the inputs of the chosen mode are shown; those of the other keep their values for when
    // the box is switched back.
    if (preset.estimateAmbientLight) {
        ImGui::DragFloat("Ambient Intensity", &preset.ambientLightIntensity, speed, 0.0f,
                         std::numeric_limits<float>::max(), format, 0);
    } else {
        ImGui::DragFloat3("Ambient Base Color", preset.ambientBaseColor, speed, 0.0f, 100.0f, format, 0);
        ImGui::DragFloat3("Ambient No GI Color", preset.ambientNoGIColor, speed, 0.0f, 100.0f, format, 0);
    }
    ImGui::DragFloat3("Eye Light Diffuse Color", preset.eyeLightDiffuseColor, speed, 0.0f, 100.0f, format, 0);
    ImGui::DragFloat3("Eye Light Specular Color", preset.eyeLightSpecularColor, speed, 0.0f, 100.0f, format, 0);
    ImGui::DragFloat("GI Diffuse Strength", &preset.giDiffuseStrength, speed, 0.0f, 100.0f, format, 0);
    ImGui::DragFloat("GI Background Strength", &preset.giBackgroundStrength, speed, 0.0f, 100.0f, format, 0);
    ImGui::DragFloat("Exposure", &preset.tonemapExposure, speed, 0.0f, 20.0f, format, 0);
    ImGui::DragFloat("White Point", &preset.tonemapWhite, speed, 0.0f, 10.0f, format, 0);
    ImGui::DragFloat("Black Level", &preset.tonemapBlack, speed, 0.0f, 10.0f, format, 0);
    // This drag and the range below it go down to -20, while the other drags here stop at 0.
    ImGui::DragFloat("Eye Adaption Minimum", &preset.minLuminance, speed, -20.0f, 20.0f, format, 0);
    ImGui::DragFloat("Eye Adaption Range", &preset.luminanceRange, speed, -20.0f, 20.0f, format, 0);
    ImGui::DragFloat("Eye Adaption Update Time", &preset.lumaUpdateTime, speed, 0.0f, 4.0f, format, 0);
    ImGui::PopID();
}

} // namespace Lumara
