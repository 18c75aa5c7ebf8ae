// The draw-call and material editors: promoting a draw call into a new preset, choosing its material,
// and a material edit, each reaching the draw-call library's match cache.
#include "imgui_harness.h"
#include "lumara/inspector/preset_draw_call_inspector.h"
#include "lumara/inspector/preset_material_inspector.h"

#include <gtest/gtest.h>

#include <vector>

namespace draw_call_and_material_editor_test {

using zanth::test::ImGuiHarness;

// Three fields are set and the rest keep their defaults, so this key can never equal the default
// key that the template has to return to after a promotion.
Lumara::DrawCallKey doorKey() {
    Lumara::DrawCallKey key;
    key.tmemHashes[0] = 0x1122334455667788ull;
    key.combineL = 7;
    key.otherModeH = 0x00100000;
    return key;
}

// Copies the result into a vector so a test can compare it with a literal list. The lookup also
// fills the library's cache, so a second call sees an edit only if the editor has emptied or
// updated what the first one stored.
std::vector<uint32_t> lookUp(Lumara::PresetDrawCallLibrary& drawCalls, const Lumara::PresetMaterialLibrary& materials) {
    const auto found = drawCalls.findMaterials(doorKey(), materials.presetMap);
    return {found.begin(), found.end()};
}

class DrawCallEditor : public ::testing::Test {
protected:
    DrawCallEditor() { materials.presetMap["wood"].description.specularExponent = 4.0f; }

    // The libraries and editors are declared ahead of the harness, whose callback uses them, so
    // they are built before it and destroyed after it.
    Lumara::PresetDrawCallLibrary drawCalls;
    Lumara::PresetMaterialLibrary materials;
    Lumara::PresetLightsLibrary lights;
    Lumara::PresetDrawCallLibraryInspector editor;
    Lumara::PresetMaterialLibraryInspector materialEditor;
    bool promote = false;
    // Four panels over the harness's own window: the two lists on the left, their property editors
    // on the right.
    ImGuiHarness ui{[this] {
        ImGuiHarness::sideWindow(
            Lumara::PresetDrawCallLibraryInspector::windowName,
            [this] {
                // Promotes from inside the list's window, before the list is drawn. The flag drops
                // in the same frame, so one request makes one promotion however many frames
                // follow.
                if (promote) editor.promoteDrawCall(doorKey());
                promote = false;
                editor.drawList(drawCalls);
            },
            ImVec2(0.0f, 0.0f), ImVec2(640.0f, 400.0f));
        // The property windows start at x 640 and the lists end there, which lets the
        // duplicate-key test tell an entry of the editor from a row of the list by its x alone.
        ImGuiHarness::sideWindow(
            "Draw call", [this] { editor.drawProperties(drawCalls, materials); }, ImVec2(640.0f, 0.0f),
            ImVec2(640.0f, 400.0f));
        ImGuiHarness::sideWindow(
            "Materials", [this] { materialEditor.drawList(materials, drawCalls); }, ImVec2(0.0f, 410.0f),
            ImVec2(640.0f, 600.0f));
        ImGuiHarness::sideWindow(
            "Material", [this] { materialEditor.drawProperties(materials, lights, drawCalls); },
            ImVec2(640.0f, 410.0f), ImVec2(640.0f, 600.0f));
    }};
};

TEST_F(DrawCallEditor, APromotedDrawCallBecomesAnExactPresetAndItsMaterialChoiceReachesTheMatching) {
    ui.idle(2);
    promote = true;
    ui.frame();
    ui.frame();
    ASSERT_TRUE(ui.shows("Please enter a valid name.")) << "the name popup opened empty";
    const auto ok = ui.find("OK");
    ASSERT_TRUE(ok);
    // The name field is reached by position: one row height above the OK button and 20 pixels in
    // from the button's left edge.
    ui.clickAt(ImVec2(ok->min.x + 20.0f, ok->centre().y - ImGui::GetFrameHeightWithSpacing()));
    ui.replaceText("door");
    ASSERT_TRUE(ui.click("OK"));
    ASSERT_TRUE(drawCalls.presetMap.contains("door"));
    const Lumara::PresetDrawCall& door = drawCalls.presetMap.at("door");
    EXPECT_EQ(door.key, doorKey());
    // With the whole mask set every part of the key has to agree, which is what makes the preset
    // an exact one.
    EXPECT_EQ(door.mask, Lumara::DrawCallMask::allSet());
    EXPECT_EQ(editor.templatePreset.key, Lumara::DrawCallKey()) << "the template forgets the promoted key";
    EXPECT_EQ(editor.templatePreset.mask, Lumara::DrawCallMask::allSet());

    // This lookup matters for the one after the choice: it stores an empty answer, so a stale
    // cache would return nothing there and the test would fail.
    EXPECT_TRUE(lookUp(drawCalls, materials).empty()) << "no material chosen yet; the answer is cached";

    ASSERT_TRUE(ui.click("door"));
    ASSERT_EQ(editor.selectedPresetName, "door");
    const auto combo = ui.find("Material preset");
    ASSERT_TRUE(combo);
    // The combo's label stands to the right of its field, so a point 40 pixels left of the label
    // lands on the field and opens it.
    ui.clickAt(ImVec2(combo->min.x - 40.0f, combo->centre().y));
    const auto choice = ui.findTopmost("wood"); // the combo's entry, not the material list's row
    ASSERT_TRUE(choice);
    ui.clickAt(choice->centre());
    EXPECT_EQ(drawCalls.presetMap.at("door").materialPresetName, "wood");
    // Index 0 is the first entry of the library's own list of matched materials, not a position in
    // the preset map.
    EXPECT_EQ(lookUp(drawCalls, materials), (std::vector<uint32_t>{0})) << "the choice emptied the cache";

    // Switching the texture test off widens the preset; the cache is emptied again.
    const auto texture = ui.find("Texture hashes");
    ASSERT_TRUE(texture);
    ui.clickAt(ImVec2(texture->min.x - 12.0f, texture->centre().y));
    EXPECT_EQ(drawCalls.presetMap.at("door").mask.attribute & Lumara::DrawCallTest::Texture, 0u);
    // Read directly, because a lookup at this point would fill the cache again and hide whether
    // the edit emptied it.
    EXPECT_TRUE(drawCalls.keyMaterials.empty());
}

TEST_F(DrawCallEditor, AMaterialEditUpdatesTheMatchedCopyWithinItsDragLimits) {
    auto& door = drawCalls.presetMap["door"];
    door.key = doorKey();
    door.materialPresetName = "wood";
    // The match has to happen before the edit: it puts a copy of "wood" into the library's
    // materials, and the test is about that copy being kept up to date.
    ASSERT_EQ(lookUp(drawCalls, materials), (std::vector<uint32_t>{0}));
    materialEditor.selectedPresetName = "wood";
    ui.idle(2);
    EXPECT_FALSE(ui.shows("Light scale")) << "the light rows wait for a light preset";

    const auto roughness = ui.find("Roughness factor");
    ASSERT_TRUE(roughness);
    ui.clickAt(ImVec2(roughness->min.x - 12.0f, roughness->centre().y)); // its checkbox
    const Lumara::PresetMaterial& wood = materials.presetMap.at("wood");
    EXPECT_EQ(wood.description.enabledAttributes, Lumara::MaterialAttribute::RoughnessFactor);
    // Looked up again after the click, since enabling the attribute may change how its row is laid
    // out. The value field lies to the right of the label.
    const auto label = ui.find("Roughness factor");
    ASSERT_TRUE(label);
    // A drag of 4000 pixels in 40 steps goes far past the range, so the value ends exactly on its
    // upper limit of 1.0.
    ui.drag(ImVec2(label->max.x + 30.0f, label->centre().y), ImVec2(4000.0f, 0.0f), 40);
    EXPECT_EQ(wood.description.roughnessFactor, 1.0f);
    EXPECT_EQ(drawCalls.materials.at(0).description.roughnessFactor, 1.0f) << "the matched copy follows the edit";
    EXPECT_EQ(drawCalls.materials.at(0).description.enabledAttributes, Lumara::MaterialAttribute::RoughnessFactor);
}

TEST_F(DrawCallEditor, PresetsWithTheSameKeyAreListedAndOneClickAway) {
    drawCalls.presetMap["a"].key = doorKey();
    drawCalls.presetMap["b"].key = doorKey();
    // Only "c" differs in its key, so with "a" selected the duplicates should name "b" and leave
    // "c" out.
    drawCalls.presetMap["c"].key.combineL = 1;
    editor.selectedPresetName = "a";
    ui.idle(2);
    ASSERT_TRUE(ui.shows("Duplicate calls:"));
    const auto b = ui.findTopmost("b"); // the property editor's entry, drawn over the list
    ASSERT_TRUE(b);
    // Both windows can hold the text "b"; an x beyond 640 proves that the entry found belongs to
    // the property editor.
    EXPECT_GT(b->min.x, 640.0f);
    const auto c = ui.findTopmost("c");
    ASSERT_TRUE(c);
    EXPECT_LT(c->min.x, 640.0f) << "a preset of another key is not listed";
    ui.clickAt(b->centre());
    EXPECT_EQ(editor.selectedPresetName, "b");
    EXPECT_FALSE(editor.scrollToSelection) << "the list scrolled to the new selection";
}

} // namespace draw_call_and_material_editor_test
