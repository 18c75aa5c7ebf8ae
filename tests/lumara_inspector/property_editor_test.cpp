// The scene and light property editors' drag limits, dragged with the mouse as a person would.
#include "imgui_harness.h"
#include "lumara/inspector/preset_lights_inspector.h"
#include "lumara/inspector/preset_scene_inspector.h"

#include <gtest/gtest.h>

namespace property_editor_test {

using zanth::test::ImGuiHarness;

// The tests drag and click the property editors' widgets and read the outcome straight from the
// preset that the editor was given. Each one fills a library with a single preset, lets the
// harness draw the editor on every frame, and selects the preset by name, as the editor draws
// nothing without a selection. Fields are found by their label after a few idle frames, then
// dragged by a number of pixels that is converted to a value by the field's speed.
TEST(ScenePropertyEditor, DragsStopAtTheirLimits) {
    Lumara::PresetSceneLibrary library;
    library.presetMap["day"];
    Lumara::PresetSceneLibraryInspector editor;
    editor.selectedPresetName = "day";
    ImGuiHarness ui([&] { editor.drawProperties(library); });
    ui.idle(2);
    // A reference, not a copy: the table below points into this preset, so each read sees what the
    // last drag wrote.
    const Lumara::PresetScene& day = library.presetMap.at("day");

    struct Case {
        const char* label;
        const float* field;
        float low;
        float high;
    };
    const Case cases[] = {
        {"Exposure", &day.tonemapExposure, 0.0f, 20.0f},
        {"Eye Adaption Minimum", &day.minLuminance, -20.0f, 20.0f},
        {"Eye Adaption Update Time", &day.lumaUpdateTime, 0.0f, 4.0f},
        {"White Point", &day.tonemapWhite, 0.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto field = ui.fieldLeftOf(c.label);
        ASSERT_TRUE(field);
        const float before = *c.field;
        ui.drag(*field, ImVec2(30.0f, 0.0f));
        EXPECT_NEAR(*c.field, before + 0.3f, 0.02f) << "0.01 a pixel";
        // 5000 pixels at 0.01 are worth 50, more than the widest range here (-20 to 20, so 40), so
        // the drag reaches the upper limit from any start. The 9000 pixels back are worth 90 and
        // reach the lower one.
        ui.drag(*field, ImVec2(5000.0f, 0.0f), 40);
        // Compared exactly, because a clamped value is the limit itself.
        EXPECT_EQ(*c.field, c.high);
        ui.drag(*field, ImVec2(-9000.0f, 0.0f), 40);
        EXPECT_EQ(*c.field, c.low);
    }
}

TEST(ScenePropertyEditor, EstimateAmbientSwitchesBetweenIntensityAndColours) {
    Lumara::PresetSceneLibrary library;
    library.presetMap["day"];
    Lumara::PresetSceneLibraryInspector editor;
    ImGuiHarness ui([&] { editor.drawProperties(library); });
    ui.idle(2);
    EXPECT_FALSE(ui.shows("Estimate Ambient")) << "nothing is drawn without a selection";
    editor.selectedPresetName = "day";
    ui.idle(2);
    EXPECT_TRUE(ui.shows("Ambient Intensity"));
    EXPECT_FALSE(ui.shows("Ambient Base Color"));
    // A new preset starts with the estimate switched on, so one click turns it off and swaps the
    // intensity field for the colours.
    ASSERT_TRUE(ui.click("Estimate Ambient"));
    EXPECT_FALSE(library.presetMap.at("day").estimateAmbientLight);
    EXPECT_FALSE(ui.shows("Ambient Intensity"));
    EXPECT_TRUE(ui.shows("Ambient Base Color"));
    EXPECT_TRUE(ui.shows("Ambient No GI Color"));
}

TEST(LightPropertyEditor, SpotMaximumPullsTheFalloffDownWithItAndLimitsHold) {
    Lumara::GizmoContext gizmo;
    Lumara::PresetLightsLibrary library;
    auto& light = library.presetMap["room"].lights["point_01"];
    light.description.spotMaxCosine = 0.5f;
    // The falloff starts below the maximum and above 0.3, so the first drag carries the maximum
    // past it.
    light.description.spotFalloffCosine = 0.4f;
    light.description.flickerIntensity = 0.5f;
    Lumara::PresetLightsLibraryInspector editor(gizmo);
    editor.selectedPresetName = "room";
    editor.selectedLightName = "point_01";
    ImGuiHarness ui([&] {
        // The light's properties use the gizmo context, so it gets a new frame before each draw,
        // here with a default view.
        gizmo.newFrame({});
        editor.drawProperties(library);
    });
    ui.idle(2);
    const auto field = ui.fieldLeftOf("Spot maximum cosine");
    ASSERT_TRUE(field);
    ui.drag(*field, ImVec2(-40.0f, 0.0f)); // 0.005 a pixel: 0.5 down to 0.3
    EXPECT_NEAR(light.description.spotMaxCosine, 0.3f, 0.01f);
    // The falloff was 0.4 and the maximum fell to about 0.3, so the falloff is pulled down to
    // exactly the same value; it may not stay above the maximum.
    EXPECT_EQ(light.description.spotFalloffCosine, light.description.spotMaxCosine);
    // 5000 pixels at 0.005 are worth 25, far past the lower limit of a cosine.
    ui.drag(*field, ImVec2(-5000.0f, 0.0f), 40);
    EXPECT_EQ(light.description.spotMaxCosine, -1.0f);

    const auto flicker = ui.fieldLeftOf("Flicker intensity");
    ASSERT_TRUE(flicker);
    ui.drag(*flicker, ImVec2(3000.0f, 0.0f), 30);
    EXPECT_EQ(light.description.flickerIntensity, 1.0f);
}

} // namespace property_editor_test
