/*
 * Edits the library of draw call presets: a list, a property panel for the selected preset, and a
 * way to turn a captured draw call into a new preset. promoteDrawCall fills the template and
 * leaves a flag, which drawList acts on when it next draws; a click on a duplicate likewise leaves
 * a scroll request for the list. Edits that change a preset or the list end by invalidating the
 * library's cache, so matching does not go on with old keys or masks.
 */
#include "lumara/inspector/preset_draw_call_inspector.h"

namespace Lumara {

namespace {

bool drawU32(const char* id, uint32_t* value) { return ImGui::DragScalar(id, ImGuiDataType_U32, value, 1.0f); }

// A test row: its checkbox on the mask's bit, its title (dimmed while off); true when the box changed.
bool drawTestRow(const char* title, uint64_t bit, DrawCallMask& mask, bool& on) {
    // Every row's checkbox has the same id, so the title is what keeps the rows apart. Titles must
    // differ within a preset.
    ImGui::PushID(title);
    on = (mask.attribute & bit) != 0;
    const bool changed = ImGui::Checkbox("##Checkbox", &on);
    // Touches this test's bit alone: clearing bit 4 in a mask of 5 leaves 1. The key's values are
    // kept, so switching the test on again brings them back.
    if (changed) mask.attribute = on ? mask.attribute | bit : mask.attribute & ~bit;
    ImGui::SameLine();
    if (on) {
        ImGui::Text("%s", title);
    } else {
        ImGui::TextDisabled("%s", title);
    }
    ImGui::PopID();
    return changed;
}

} // namespace

bool PresetDrawCallLibraryInspector::drawList(PresetDrawCallLibrary& library) {
    bool controlsChanged = false;
    const bool changed = PresetLibraryInspector::drawList(
        library, "##drawCallPresets", templatePreset,
        [this](const std::string&, bool selected) {
            // The request is cleared once served; otherwise the list would jump back to the
            // selection each frame and could not be scrolled by hand.
            if (selected && scrollToSelection) {
                ImGui::SetScrollHereY(0.0f);
                scrollToSelection = false;
            }
        },
        [this] {
            // Opened from inside the list's drawing and not in promoteDrawCall, which may run
            // while another window is current; ImGui ties a popup to the window and id stack it is
            // opened in.
            if (promotePending) {
                openNewPresetPopup();
                promotePending = false;
            }
        },
        &controlsChanged);
    // The template holds a promoted draw call's key only until the preset made from it.
    if (controlsChanged) templatePreset.key = DrawCallKey();
    if (changed) library.invalidateCache();
    return changed;
}

void PresetDrawCallLibraryInspector::drawProperties(PresetDrawCallLibrary& library, const PresetMaterialLibrary& materials) {
    if (selectedPresetName.empty()) return;
    // The selected name can outlive its preset, so a missing entry just draws nothing.
    const auto found = library.presetMap.find(selectedPresetName);
    if (found == library.presetMap.end()) return;
    PresetDrawCall& preset = found->second;
    // Remembers which preset is being drawn, because a click on a duplicate below changes
    // selectedPresetName.
    const std::string name = found->first;

    bool changed = false;
    bool on = false;
    ImGui::PushID(name.c_str());
    // Each row rewrites `on` with the state after a click, so the value fields appear or vanish in
    // the same frame.
    changed |= drawTestRow("Texture hashes", DrawCallTest::Texture, preset.mask, on);
    if (on) {
        ImGui::Indent();
        for (int i = 0; i < 2; ++i) {
            ImGui::PushID(i);
            changed |= ImGui::DragScalar("Hash", ImGuiDataType_U64, &preset.key.tmemHashes[static_cast<size_t>(i)], 1.0f);
            ImGui::PopID();
        }
        ImGui::Unindent();
    }
    changed |= drawTestRow("Combine", DrawCallTest::Combine, preset.mask, on);
    if (on) {
        ImGui::SameLine();
        changed |= drawU32("##colorCombinerL", &preset.key.combineL);
        ImGui::SameLine();
        changed |= drawU32("##colorCombinerH", &preset.key.combineH);
    }
    changed |= drawTestRow("Other mode", DrawCallTest::OtherMode, preset.mask, on);
    if (on) {
        ImGui::SameLine();
        changed |= drawU32("##otherModeL", &preset.key.otherModeL);
        ImGui::SameLine();
        changed |= drawU32("##otherModeH", &preset.key.otherModeH);
    }
    changed |= drawTestRow("Geometry mode", DrawCallTest::GeometryMode, preset.mask, on);
    if (on) {
        ImGui::SameLine();
        changed |= drawU32("##geometryMode", &preset.key.geometryMode);
    }

    if (ImGui::BeginCombo("Material preset", preset.materialPresetName.c_str())) {
        // An empty name means no material preset is assigned.
        if (ImGui::Selectable("Clear", false)) {
            preset.materialPresetName.clear();
            changed = true;
        }
        for (const auto& entry : materials.presetMap) {
            const bool selected = !preset.materialPresetName.empty() && preset.materialPresetName == entry.first;
            if (ImGui::Selectable(entry.first.c_str(), selected)) {
                preset.materialPresetName = entry.first;
                changed = true;
            }
            if (selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }

    bool listed = false;
    for (const auto& [otherName, other] : library.presetMap) {
        // Compares keys only: two presets with equal keys but different masks are still listed as
        // duplicates.
        if (otherName == name || !(other.key == preset.key)) continue;
        if (!listed) {
            ImGui::NewLine();
            ImGui::Text("Duplicate calls:");
            ImGui::Indent();
            listed = true;
        }
        if (ImGui::Selectable(otherName.c_str())) {
            selectedPresetName = otherName;
            scrollToSelection = true;
            // One selection is enough; the panel shows the chosen preset from the next draw on.
            break;
        }
    }
    if (listed) ImGui::Unindent();
    ImGui::PopID();

    if (changed) library.invalidateCache();
}

void PresetDrawCallLibraryInspector::promoteDrawCall(const DrawCallKey& key) {
    templatePreset.key = key;
    // Starts with every test on, the strictest match; the user can then switch tests off to widen
    // it.
    templatePreset.mask = DrawCallMask::allSet();
    promotePending = true;
    // Both calls find the window by name and do nothing if ImGui has not created it yet. Unfolding
    // matters because a collapsed window may skip its contents, and with them the pending popup.
    ImGui::SetWindowCollapsed(windowName, false);
    ImGui::SetWindowFocus(windowName);
}

} // namespace Lumara
