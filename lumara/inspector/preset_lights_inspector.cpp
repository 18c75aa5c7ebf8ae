/*
 * Draws the light presets with their lights, a marker in the 3D view for each light under an open
 * header, and the editor of the selected light. The selection is the pair selectedPresetName and
 * selectedLightName; rows, markers and the light buttons set it, and drawProperties looks it up
 * afresh. A marker click also sets lightPicked, which drawProperties consumes, so the list has to
 * be drawn before the properties for both to fall in the same frame.
 */
#include "lumara/inspector/preset_lights_inspector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Lumara {

namespace {

GizmoVec3 vec(const float v[3]) { return {v[0], v[1], v[2]}; }

// The light's colour at full strength; black, which has no direction, is drawn white.
GizmoColor markerColor(const float diffuse[3]) {
    const float length = std::sqrt(diffuse[0] * diffuse[0] + diffuse[1] * diffuse[1] + diffuse[2] * diffuse[2]);
    // The negated comparison also sends a NaN length to white. A diffuse colour of (3, 0, 4) has
    // length 5 and becomes (0.6, 0, 0.8).
    if (!(length > 0.0f)) return {1.0f, 1.0f, 1.0f, 1.0f};
    return {diffuse[0] / length, diffuse[1] / length, diffuse[2] / length, 1.0f};
}

// The values of a light made by "New##light", placed in front of the view.
PresetLightEntry newLight(const GizmoContext::AppData& view) {
    PresetLightEntry entry;
    LightDescription& light = entry.description;
    // The offset is subtracted: a view origin of z 100 with a view direction of z 1 puts the light
    // at z -50.
    light.position[0] = view.viewOrigin.x - 150.0f * view.viewDirection.x;
    light.position[1] = view.viewOrigin.y - 150.0f * view.viewDirection.y;
    light.position[2] = view.viewOrigin.z - 150.0f * view.viewDirection.z;
    light.direction[1] = -1.0f;
    light.diffuseColor[0] = light.diffuseColor[1] = light.diffuseColor[2] = 1.0f;
    light.attenuationRadius = 500.0f;
    light.pointRadius = 15.0f;
    // With both cosines at 1, drawProperties shows neither the direction line nor a cone for the
    // light.
    light.spotFalloffCosine = 1.0f;
    light.spotMaxCosine = 1.0f;
    light.specularColor[0] = light.specularColor[1] = light.specularColor[2] = 0.5f;
    light.shadowOffset = 5.0f;
    light.attenuationExponent = 1.0f;
    light.groupBits = 1;
    entry.enabled = true;
    return entry;
}

} // namespace

bool PresetLightsLibraryInspector::drawList(PresetLightsLibrary& library) {
    bool changed = false;
    gizmo.pushDepthSorting(true);
    ImGui::BeginChild("##lightPresets", ImVec2(0.0f, -64.0f), false, 0);
    for (auto& [name, preset] : library.presetMap) {
        ImGui::PushID(name.c_str());
        changed |= ImGui::Checkbox("##enabled", &preset.enabled);
        ImGui::SameLine();
        // The header spans the row, so it must allow overlap for the Rename and Delete buttons
        // laid over it to get their clicks.
        const bool open = ImGui::CollapsingHeader(name.c_str(), imgui::TreeNodeAllowOverlap);
        changed |= drawRowControls(name);
        if (open) drawLights(name, preset);
        ImGui::PopID();
    }
    ImGui::EndChild();
    gizmo.popDepthSorting();
    // The call stands left of || because a true `changed` on that side would skip drawing the
    // controls. The temporary PresetLights is only referred to by the access object, and it lives
    // until the whole expression is done.
    return drawLibraryControls(library, PresetLights()) || changed;
}

void PresetLightsLibraryInspector::drawLights(const std::string& presetName, PresetLights& preset) {
    ImGui::Indent();
    for (auto& [lightName, entry] : preset.lights) {
        const LightDescription& light = entry.description;
        const GizmoVec3 position = vec(light.position);
        // One hundredth of the viewport height, 10.8 pixels at a height of 1080, is converted to
        // world units at the light's position, so that near and far markers look equally large.
        // The same radius serves the hit test and the drawing.
        const float radius = gizmo.pixelsToWorldSize(position, gizmo.appData().viewportHeight * 0.01f);
        const bool hovered = gizmo.cursorHitsSphere(position, radius);
        gizmo.setColor(markerColor(light.diffuseColor));
        gizmo.setAlpha(hovered ? 1.0f : 0.5f);
        // Where markers overlap under the cursor, each one hit overwrites the selection, so the
        // last in the map's order wins.
        if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) {
            selectedPresetName = presetName;
            selectedLightName = lightName;
            lightPicked = true;
        }
        gizmo.drawSphereFilled(position, radius);
        gizmo.setAlpha(1.0f);

        ImGui::PushID(lightName.c_str());
        ImGui::Checkbox("##enabled", &entry.enabled);
        ImGui::SameLine();
        // Both names are compared because a light name is unique only within its preset.
        const bool selected = selectedPresetName == presetName && selectedLightName == lightName;
        if (ImGui::Selectable(lightName.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
            selectedPresetName = presetName;
            selectedLightName = lightName;
        }
        ImGui::PopID();
    }

    if (ImGui::Button("New##light")) {
        const std::string name = nextFreeLightName(preset.lights, "point_00");
        preset.lights[name] = newLight(gizmo.appData());
        selectedPresetName = presetName;
        selectedLightName = name;
    }
    // Looked up after "New##light" so that a light just added is found at once. A selection in
    // another preset gives end(), which disables both buttons under this header.
    const auto selected = selectedPresetName == presetName ? preset.lights.find(selectedLightName) : preset.lights.end();
    ImGui::BeginDisabled(selected == preset.lights.end());
    ImGui::SameLine();
    if (ImGui::Button("Duplicate##light") && selected != preset.lights.end()) {
        const std::string name = nextFreeLightName(preset.lights, selectedLightName);
        // Copied before the subscript inserts the new entry, so the value no longer depends on the
        // iterator while the map changes.
        const PresetLightEntry copy = selected->second;
        preset.lights[name] = copy;
        selectedLightName = name;
    }
    ImGui::SameLine();
    if (ImGui::Button("Delete##light") && selected != preset.lights.end()) {
        // The erase invalidates `selected`, so nothing after it may read the iterator. Clearing
        // both names leaves drawProperties with nothing to show.
        preset.lights.erase(selected);
        selectedLightName.clear();
        selectedPresetName.clear();
    }
    ImGui::EndDisabled();
    ImGui::Unindent();
}

void PresetLightsLibraryInspector::drawProperties(PresetLightsLibrary& library) {
    // The selection is only a pair of names and can outlive what it names, for instance after
    // another library is loaded. Each lookup that fails ends the drawing.
    if (selectedPresetName.empty() || selectedLightName.empty()) return;
    const auto presetFound = library.presetMap.find(selectedPresetName);
    if (presetFound == library.presetMap.end()) return;
    auto& lights = presetFound->second.lights;
    auto found = lights.find(selectedLightName);
    if (found == lights.end()) return;

    // Built before a rename can happen, so the widgets below keep their IDs for the frame in which
    // the name changes.
    const std::string scope = selectedPresetName + "_" + selectedLightName;
    char nameBuffer[256];
    const size_t length = std::min(selectedLightName.size(), sizeof(nameBuffer) - 1);
    std::memcpy(nameBuffer, selectedLightName.data(), length);
    nameBuffer[length] = '\0';
    // Stands outside PushID(scope): an ID made from the name being edited would change with each
    // accepted letter and cost the field its focus. There is no OK button, so typing "ab" renames
    // the light to "a" first if that name is free.
    ImGui::InputText("Name", nameBuffer, sizeof(nameBuffer), 0);
    const std::string typed = nameBuffer;
    if (typed != selectedLightName) {
        if (lights.contains(typed)) {
            ImGui::Text("That name is already being used.");
        } else if (typed.empty()) {
            ImGui::Text("Please enter a valid name.");
        } else {
            // Moving the node changes the key without copying the entry. extract() invalidates
            // `found`, so it is taken again from insert(), which cannot meet a duplicate because
            // `typed` was checked above.
            auto node = lights.extract(found);
            node.key() = typed;
            found = lights.insert(std::move(node)).position;
            selectedLightName = typed;
        }
    }

    LightDescription& light = found->second.description;
    constexpr float largest = std::numeric_limits<float>::max();
    constexpr const char* format = "%.3f";
    ImGui::PushID(scope.c_str());
    // In Dear ImGui equal limits of 0 and 0 mean no limit, so position, direction and the colours
    // can also go negative.
    ImGui::DragFloat3("Position", light.position, 1.0f, 0.0f, 0.0f, format, 0);
    ImGui::DragFloat3("Direction", light.direction, 1.0f, 0.0f, 0.0f, format, 0);
    ImGui::DragFloat3("Diffuse color", light.diffuseColor, 0.01f, 0.0f, 0.0f, format, 0);
    ImGui::DragFloat("Attenuation radius", &light.attenuationRadius, 1.0f, 0.0f, largest, format, 0);
    ImGui::DragFloat("Point radius", &light.pointRadius, 1.0f, 0.0f, largest, format, 0);
    ImGui::DragFloat("Spot maximum cosine", &light.spotMaxCosine, 0.005f, -1.0f, 1.0f, format, 0);
    ImGui::DragFloat("Spot falloff cosine", &light.spotFalloffCosine, 0.005f, -1.0f, light.spotMaxCosine, format, 0);
    ImGui::DragFloat3("Specular color", light.specularColor, 0.01f, 0.0f, 0.0f, format, 0);
    ImGui::DragFloat("Shadow offset", &light.shadowOffset, 1.0f, 0.0f, largest, format, 0);
    ImGui::DragFloat("Attenuation exponent", &light.attenuationExponent, 0.01f, 0.0f, 256.0f, format, 0);
    ImGui::DragFloat("Flicker intensity", &light.flickerIntensity, 0.01f, 0.0f, 1.0f, format, 0);
    // InputInt works on an int, so a mask with all 32 bits set shows as -1 and converts back to
    // the same bits.
    int groupBits = static_cast<int>(light.groupBits);
    if (ImGui::InputInt("Group bits", &groupBits, 1, 100, 0)) light.groupBits = static_cast<uint32_t>(groupBits);
    // Keeps the falloff cosine at or below the maximum even when the maximum is what moved: with
    // 0.9 and 0.8, lowering the maximum to 0.5 pulls the falloff to 0.5 as well.
    light.spotFalloffCosine = std::min(light.spotMaxCosine, light.spotFalloffCosine);

    if (lightPicked) {
        lightPicked = false;
    } else {
        gizmo.setAlpha(1.0f);
        gizmo.gizmoTranslation("GizmoPosition", light.position);
        if (light.spotFalloffCosine < 1.0f || light.spotMaxCosine < 1.0f) {
            const GizmoVec3 start = vec(light.position);
            // The direction is not normalised here, so the length of the line shows the length of
            // the vector.
            const GizmoVec3 end{start.x + light.direction[0], start.y + light.direction[1],
                                start.z + light.direction[2]};
            gizmo.drawLine(start, end, 5.0f, {0.6f, 0.75f, 0.9f, 1.0f});
            gizmo.setColor({0.9f, 0.75f, 0.6f, 1.0f});
            gizmo.drawSphereFilled(end, gizmo.pixelsToWorldSize(end, gizmo.appData().viewportHeight * 0.01f));
            // drawSpotCone needs a negative cosine. At 0 the half-angle is 90 degrees, where the
            // tangent has no finite value, and above 0 the tangent and the radii would turn
            // negative.
            if (light.spotMaxCosine < 0.0f) {
                gizmo.setColor({1.0f, 0.6f, 0.6f, 1.0f});
                drawSpotCone(light.position, light.direction, light.spotMaxCosine);
            }
            if (light.spotFalloffCosine < 0.0f) {
                gizmo.setColor({0.6f, 1.0f, 0.6f, 1.0f});
                drawSpotCone(light.position, light.direction, light.spotFalloffCosine);
            }
        }
    }

    const GizmoColor color = markerColor(light.diffuseColor);
    gizmo.setColor(color);
    // Read after the gizmo call so that the spheres use the position it leaves. They share the
    // light's colour and are told apart by opacity: 1 for the attenuation radius, 0.75 for the
    // point radius, 0.5 for the shadow offset.
    const GizmoVec3 position = vec(light.position);
    gizmo.setAlpha(1.0f);
    gizmo.drawSphere(position, light.attenuationRadius, 64);
    gizmo.setAlpha(0.75f);
    gizmo.drawSphere(position, light.pointRadius, 64);
    gizmo.setAlpha(0.5f);
    gizmo.drawSphere(position, light.shadowOffset, 64);
    gizmo.setAlpha(1.0f);
    ImGui::PopID();
}

// Draws 20 circles spaced 0.15 axis lengths apart, from the apex with radius 0 out to 2.85 axis
// lengths. Each radius is the distance from the apex times the tangent of the half-angle. A cosine
// of -0.5 gives 60 degrees and a tangent of 1.732, so with an axis of length 1 circle 10 lies at
// 1.5 with radius 2.598. A zero direction collapses them all into the apex.
void PresetLightsLibraryInspector::drawSpotCone(const float position[3], const float direction[3], float cosine) {
    const float k = std::tan(std::acos(-cosine));
    const GizmoVec3 axis = vec(direction);
    const float axisLength = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const float step = axisLength * k * 0.15f;
    for (int i = 0; i < 20; ++i) {
        const float along = 0.15f * static_cast<float>(i);
        const GizmoVec3 centre{position[0] + axis.x * along, position[1] + axis.y * along, position[2] + axis.z * along};
        gizmo.drawCircle(centre, axis, step * static_cast<float>(i));
    }
}

} // namespace Lumara
