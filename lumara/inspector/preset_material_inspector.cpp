/*
 * Edits material presets, mostly from a table: a row ties a label to its bit in enabledAttributes,
 * a widget with its range and a function that finds the field, so one routine draws all
 * attributes. The light settings and the interpolation box follow outside the table. The widgets
 * write straight into the preset in the library map and gather their results in one flag, which
 * decides whether the draw-call library is told.
 */
#include "lumara/inspector/preset_material_inspector.h"

#include <limits>

namespace Lumara {

namespace {

enum class Widget { Drag, Drag3, Drag4, Int };

// One editable attribute. `widget` must agree with the member `field` points to, because the
// address comes back untyped: Drag takes one float there, Drag3 three and Drag4 four in a row, Int
// a uint32_t. A wrong pairing still compiles but reads and writes the wrong memory.
struct AttributeRow {
    const char* label;
    uint32_t bit;
    Widget widget;
    // The speed and the limits apply to the drag widgets; the Int case ignores all three.
    float speed;
    float min;
    float max;
    void* (*field)(MaterialAttributes&);
};

// Each member pointer instantiates a function of its own, which fits the plain function pointer in
// the table. For an array member the address is that of its first element.
template <auto Member> void* fieldOf(MaterialAttributes& m) { return &(m.*Member); }

// rspLightDiffuseMix has no row: the renderer sets it from the display list's lights.
const AttributeRow attributeRows[] = {
    {"Ignore normal factor", 0x1, Widget::Drag, 1.0f, 0.0f, 1.0f, fieldOf<&MaterialAttributes::ignoreNormalFactor>},
    {"UV detail scale", 0x2, Widget::Drag, 0.01f, -50.0f, 50.0f, fieldOf<&MaterialAttributes::uvDetailScale>},
    {"Reflection factor", 0x4, Widget::Drag, 0.01f, 0.0f, 1.0f, fieldOf<&MaterialAttributes::reflectionFactor>},
    {"Reflection fresnel factor", 0x8, Widget::Drag, 0.01f, 0.0f, 1.0f,
     fieldOf<&MaterialAttributes::reflectionFresnelFactor>},
    {"Roughness factor", 0x10, Widget::Drag, 0.001f, 0.0f, 1.0f, fieldOf<&MaterialAttributes::roughnessFactor>},
    {"Refraction factor", 0x20, Widget::Drag, 0.01f, 0.0f, 2.0f, fieldOf<&MaterialAttributes::refractionFactor>},
    {"Shadow catcher factor", 0x40, Widget::Drag, 0.01f, 0.0f, 1.0f, fieldOf<&MaterialAttributes::shadowCatcherFactor>},
    {"Specular color", 0x80, Widget::Drag3, 0.01f, 0.0f, 100.0f, fieldOf<&MaterialAttributes::specularColor>},
    {"Specular exponent", 0x100, Widget::Drag, 0.1f, 0.0f, 1000.0f, fieldOf<&MaterialAttributes::specularExponent>},
    {"Solid alpha multiplier", 0x200, Widget::Drag, 0.01f, 0.0f, 10.0f,
     fieldOf<&MaterialAttributes::solidAlphaMultiplier>},
    {"Shadow alpha multiplier", 0x400, Widget::Drag, 0.01f, 0.0f, 10.0f,
     fieldOf<&MaterialAttributes::shadowAlphaMultiplier>},
    {"Depth order bias", 0x800, Widget::Drag, 0.01f, -10000.0f, 10000.0f, fieldOf<&MaterialAttributes::depthOrderBias>},
    {"Depth decal bias", 0x40000, Widget::Drag, 0.01f, 0.0f, 1000.0f, fieldOf<&MaterialAttributes::depthDecalBias>},
    {"Shadow ray bias", 0x2000, Widget::Drag, 1.0f, 0.0f, 1000.0f, fieldOf<&MaterialAttributes::shadowRayBias>},
    {"Self light", 0x4000, Widget::Drag3, 0.01f, 0.0f, 10.0f, fieldOf<&MaterialAttributes::selfLight>},
    {"Diffuse color mix", 0x10000, Widget::Drag4, 0.01f, 0.0f, 1.0f, fieldOf<&MaterialAttributes::diffuseColorMix>},
    {"Light group mask bits", 0x8000, Widget::Int, 0.0f, 0.0f, 0.0f, fieldOf<&MaterialAttributes::lightGroupMaskBits>},
};

bool drawAttributeRow(const AttributeRow& row, MaterialAttributes& attributes) {
    bool changed = false;
    // The label serves as the ID because the checkbox has an empty label and the value widgets
    // share "##value"; without it the rows would collide.
    ImGui::PushID(row.label);
    bool on = (attributes.enabledAttributes & row.bit) != 0;
    if (ImGui::Checkbox("", &on)) {
        // Only the row's own bit changes: 0x5 with row 0x4 switched off becomes 0x1, and 0x1 with
        // 0x10 switched on becomes 0x11. The value itself is left alone, so switching the
        // attribute on again brings back the old number.
        attributes.enabledAttributes = on ? attributes.enabledAttributes | row.bit : attributes.enabledAttributes & ~row.bit;
        changed = true;
    }
    ImGui::SameLine();
    // `on` already holds the result of a click made above, so the value appears or goes in the
    // same frame.
    if (on) {
        ImGui::Text("%s", row.label);
        ImGui::SameLine();
        void* field = row.field(attributes);
        switch (row.widget) {
        case Widget::Drag:
            changed |= ImGui::DragFloat("##value", static_cast<float*>(field), row.speed, row.min, row.max, "%.3f", 0);
            break;
        case Widget::Drag3:
            changed |= ImGui::DragFloat3("##value", static_cast<float*>(field), row.speed, row.min, row.max, "%.3f", 0);
            break;
        case Widget::Drag4:
            changed |= ImGui::DragFloat4("##value", static_cast<float*>(field), row.speed, row.min, row.max, "%.3f", 0);
            break;
        case Widget::Int: {
            auto* bits = static_cast<uint32_t*>(field);
            // The mask passes through int for InputInt and is written back only on an edit; the
            // casts keep the bit pattern, though a set top bit shows as a negative number.
            int value = static_cast<int>(*bits);
            if (ImGui::InputInt("##value", &value, 1, 100, 0)) {
                *bits = static_cast<uint32_t>(value);
                changed = true;
            }
            break;
        }
        }
    } else {
        ImGui::TextDisabled("%s", row.label);
    }
    ImGui::PopID();
    return changed;
}

// Puts the caption to the left of the value, which is why `id` begins with ## and shows no text of
// its own. The lower limit is 0 for every light setting.
bool drawLightDrag(const char* label, const char* id, float* value, float speed, float max) {
    ImGui::Text("%s", label);
    ImGui::SameLine();
    return ImGui::DragFloat(id, value, speed, 0.0f, max, "%.3f", 0);
}

} // namespace

bool PresetMaterialLibraryInspector::drawList(PresetMaterialLibrary& library, PresetDrawCallLibrary& drawCalls) {
    // The qualified name is required, since this class's drawList hides the base overloads. The
    // result is also true when Rename is merely pressed; the rename itself reports again once OK
    // is clicked.
    const bool changed = PresetLibraryInspector::drawList(library, "##materialPresets", PresetMaterial());
    if (changed) drawCalls.invalidateCache();
    return changed;
}

bool PresetMaterialLibraryInspector::drawProperties(PresetMaterialLibrary& library, const PresetLightsLibrary& lights,
                                                    PresetDrawCallLibrary& drawCalls) {
    if (selectedPresetName.empty()) return false;
    const auto found = library.presetMap.find(selectedPresetName);
    if (found == library.presetMap.end()) return false;
    PresetMaterial& preset = found->second;

    bool changed = false;
    ImGui::PushID(selectedPresetName.c_str());
    // |= evaluates its right side whatever `changed` holds, whereas || would stop drawing the rows
    // after the first edited one.
    for (const AttributeRow& row : attributeRows) changed |= drawAttributeRow(row, preset.description);
    ImGui::NewLine();

    if (ImGui::BeginCombo("Light preset", preset.lightPresetName.c_str())) {
        if (ImGui::Selectable("Clear", false)) {
            preset.lightPresetName.clear();
            changed = true;
        }
        for (const auto& entry : lights.presetMap) {
            // The preset stores a name only. One that the light library does not hold still shows
            // as the combo's preview, but no entry is marked as selected.
            const bool selected = !preset.lightPresetName.empty() && preset.lightPresetName == entry.first;
            if (ImGui::Selectable(entry.first.c_str(), selected)) {
                preset.lightPresetName = entry.first;
                changed = true;
            }
            // Refers to the item drawn last, so it has to follow its Selectable directly; the open
            // list then starts at the current choice.
            if (selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    // Tested after the combo, so choosing "Clear" hides these settings at once. Their values stay
    // in the preset and return with the next light preset chosen.
    if (!preset.lightPresetName.empty()) {
        changed |= drawLightDrag("Light scale", "##lightScale", &preset.lightScale, 0.5f,
                                 std::numeric_limits<float>::max());
        changed |= drawLightDrag("Light prim color tint", "##lightPrimColorTint", &preset.lightPrimColorTint, 0.01f, 1.0f);
        changed |= drawLightDrag("Light prim alpha attenuation", "##lightPrimAlphaAttenuation",
                                 &preset.lightPrimAlphaAttenuation, 0.01f, 1.0f);
        changed |= drawLightDrag("Light env color tint", "##lightEnvColorTint", &preset.lightEnvColorTint, 0.01f, 1.0f);
        changed |= drawLightDrag("Light env alpha attenuation", "##lightEnvAlphaAttenuation",
                                 &preset.lightEnvAlphaAttenuation, 0.01f, 1.0f);
    }
    ImGui::Text("Interpolation");
    ImGui::SameLine();
    changed |= ImGui::Checkbox("##enabled", &preset.interpolationEnabled);
    ImGui::PopID();

    // Placed after the last widget so that one call hands over all edits of this frame; a call
    // further up would miss the values written below it.
    if (changed) drawCalls.updateMaterial(selectedPresetName, preset);
    return changed;
}

} // namespace Lumara
