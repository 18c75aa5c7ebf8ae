// The light library's editor: new and duplicated lights' names, renaming a light, and picking a light
// by its marker in the 3D view, which keeps the gizmo out of that frame.
#include "imgui_harness.h"
#include "lumara/inspector/preset_lights_inspector.h"

#include <gtest/gtest.h>

#include <vector>

namespace light_editor_test {

using zanth::test::ImGuiHarness;

// The tests play a user's clicks and drags against the light library's editor and then read the
// library and the selection back. On each frame the fixture's callback copies the mouse button
// into the view, starts a gizmo frame from it, draws the preset list and then the light's
// properties, and keeps the names of the gizmos used. A test therefore changes the view's cursor
// ray or ImGui's input, runs a frame, and only then checks the result. Clicks on widgets go by
// label, while picks in the 3D view go by the ray.
std::vector<std::string> lightNames(const Lumara::PresetLights& preset) {
    std::vector<std::string> out;
    for (const auto& entry : preset.lights) out.push_back(entry.first);
    return out;
}

class LightEditor : public ::testing::Test {
protected:
    LightEditor() {
        view.viewOrigin = {0.0f, 0.0f, 0.0f};
        view.viewDirection = {0.0f, 0.0f, -1.0f};
        // Far above every light unless a test aims it.
        view.cursorRayOrigin = {0.0f, 1000.0f, 0.0f};
        // The ray runs level at y = 1000, so it does not come down to markers near y = 0 while a
        // test clicks in the panels.
        view.cursorRayDirection = {1.0f, 0.0f, 0.0f};
        library.presetMap["room"];
    }

    // at() throws for a missing name, so this relies on the constructor having created "room".
    Lumara::PresetLights& room() { return library.presetMap.at("room"); }

    // Opens the preset's header so that its lights and buttons show.
    void openRoom() {
        ui.idle(2);
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(ui.click("room"));
    }

    Lumara::GizmoContext::AppData view;
    Lumara::GizmoContext gizmo;
    Lumara::PresetLightsLibrary library;
    Lumara::PresetLightsLibraryInspector editor{gizmo};
    std::vector<std::string> gizmosThisFrame;
    // Declared last because the callback uses the members above: they are built before the harness
    // and destroyed after it.
    ImGuiHarness ui{[this] {
        // Taken from ImGui's own input, so that widgets and gizmos see the same press in the same
        // frame.
        view.mouseDown = ImGui::GetIO().MouseDown[0];
        gizmo.newFrame(view);
        editor.drawList(library);
        ImGuiHarness::sideWindow("Light", [this] { editor.drawProperties(library); });
        // Read after both draws, since the editor asks for its gizmos while it draws.
        gizmosThisFrame = gizmo.gizmos();
    }};
};

TEST_F(LightEditor, NewLightsCountUpFromPoint01) {
    openRoom();
    ASSERT_TRUE(ui.click("New"));
    EXPECT_EQ(lightNames(room()), (std::vector<std::string>{"point_01"}));
    EXPECT_EQ(editor.selectedPresetName, "room");
    EXPECT_EQ(editor.selectedLightName, "point_01");
    const Lumara::LightDescription& made = room().lights.at("point_01").description;
    EXPECT_EQ(made.position[2], 150.0f) << "placed 150 units before the view (the view looks down -z)";
    EXPECT_EQ(made.pointRadius, 15.0f);
    EXPECT_EQ(made.direction[1], -1.0f);
    ASSERT_TRUE(ui.click("New"));
    EXPECT_EQ(lightNames(room()), (std::vector<std::string>{"point_01", "point_02"}));
    EXPECT_TRUE(ui.shows("point_02"));
}

TEST_F(LightEditor, DuplicatesTakeTheNextFreeName) {
    struct Case {
        std::vector<std::string> existing;
        std::string selected;
        std::string expected;
    };
    // A trailing number counts up: point_09 gives point_10, or point_11 when point_10 is taken. A
    // name without a number starts at _000, so "lamp" with lamp_000 taken gives lamp_001.
    const Case cases[] = {
        {{"point_09"}, "point_09", "point_10"},
        {{"point_09", "point_10"}, "point_09", "point_11"},
        {{"lamp", "lamp_000"}, "lamp", "lamp_001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        room().lights.clear();
        // The value 42 marks the source light, so that the check at the end shows the copy took
        // over the description and not just a name.
        for (const auto& name : c.existing) room().lights[name].description.attenuationRadius = 42.0f;
        // The light selected in the previous round has just been erased, so the selection is
        // dropped before the next frame is drawn.
        editor.selectedPresetName.clear();
        openRoom();
        if (!ui.shows(c.selected)) { // the header was open: the click closed it
            ASSERT_TRUE(ui.click("room"));
        }
        ASSERT_TRUE(ui.click(c.selected));
        ASSERT_EQ(editor.selectedLightName, c.selected);
        ASSERT_TRUE(ui.click("Duplicate"));
        EXPECT_EQ(editor.selectedLightName, c.expected);
        ASSERT_TRUE(room().lights.contains(c.expected));
        EXPECT_EQ(room().lights.at(c.expected).description.attenuationRadius, 42.0f);
        ASSERT_TRUE(ui.click("room")); // close the header again
    }
}

TEST_F(LightEditor, RenamingALightRefusesATakenNameAndDeleteClearsTheSelection) {
    room().lights["point_01"];
    room().lights["point_02"];
    openRoom();
    ASSERT_TRUE(ui.click("point_01"));
    const auto name = ui.find("Name");
    ASSERT_TRUE(name);
    // ImGui puts a field's label to its right, so 40 pixels left of the label's edge lands inside
    // the text input and gives it the focus.
    ui.clickAt(ImVec2(name->min.x - 40.0f, name->centre().y));
    ui.replaceText("point_02");
    EXPECT_TRUE(ui.shows("That name is already being used."));
    EXPECT_EQ(lightNames(room()), (std::vector<std::string>{"point_01", "point_02"}));
    // The input still has the focus from the click above. An accepted name moves the light to a
    // new key, and the selection has to follow it, or it would name a light that no longer exists.
    ui.replaceText("desk");
    EXPECT_EQ(lightNames(room()), (std::vector<std::string>{"desk", "point_02"}));
    EXPECT_EQ(editor.selectedLightName, "desk");

    ASSERT_TRUE(ui.click("Delete", "New")); // the light's Delete sits on the line of New
    EXPECT_EQ(lightNames(room()), (std::vector<std::string>{"point_02"}));
    EXPECT_EQ(editor.selectedLightName, "");
    EXPECT_EQ(editor.selectedPresetName, "");
}

TEST_F(LightEditor, PickingAMarkerSelectsTheLightAndSkipsTheGizmoThatFrame) {
    // point_01 lies at (0, 0, -100), on the ray aimed below, and point_02 at (-100, 0, 0), well
    // off it, so just one marker can be hit.
    room().lights["point_01"].description.position[2] = -100.0f;
    room().lights["point_02"].description.position[0] = -100.0f;
    openRoom();
    view.cursorRayOrigin = {};
    view.cursorRayDirection = {0.0f, 0.0f, -1.0f}; // straight at point_01's marker
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(-50.0f, -50.0f); // over no window
    // A frame with the button up comes first: hovering alone must not select, and the next frame
    // then sees a fresh press.
    ui.frame();
    ASSERT_EQ(editor.selectedLightName, "");
    io.MouseDown[0] = true;
    ui.frame();
    EXPECT_EQ(editor.selectedPresetName, "room");
    EXPECT_EQ(editor.selectedLightName, "point_01");
    EXPECT_TRUE(gizmosThisFrame.empty()) << "the picking click does not grab the gizmo";
    EXPECT_FALSE(editor.lightPicked);
    // The button is still held, but the selection is now a frame old, so the position gizmo
    // appears.
    ui.frame();
    EXPECT_EQ(gizmosThisFrame, (std::vector<std::string>{"GizmoPosition"}));
    io.MouseDown[0] = false;
    ui.frame();

    // Only the hovered marker is drawn opaque.
    int opaque = 0;
    // Counts each marker whose alpha is not exactly 1, whatever the value.
    int halfAlpha = 0;
    for (const auto& shape : gizmo.shapes()) {
        // The markers are the depth-sorted filled spheres; the other shapes in the list are passed
        // over.
        if (shape.kind != Lumara::GizmoContext::ShapeKind::FilledSphere || !shape.depthSorted) continue;
        (shape.color.a == 1.0f ? opaque : halfAlpha) += 1;
    }
    EXPECT_EQ(opaque, 1);
    EXPECT_EQ(halfAlpha, 1);
}

TEST_F(LightEditor, DraggingAGizmoHandleMovesTheLightAlongItsAxis) {
    auto& light = room().lights["point_01"].description;
    light.position[2] = -100.0f;
    // The selection is set directly, so no header has to be opened and no marker picked first.
    editor.selectedPresetName = "room";
    editor.selectedLightName = "point_01";
    ui.idle(2);
    // The x handle runs from the light towards +x; aim at a point on it, press, then sweep right.
    view.cursorRayOrigin = {};
    // At the light's depth, z = -100, this ray passes x = 2, which is the point where the handle
    // is grabbed.
    view.cursorRayDirection = {0.02f, 0.0f, -1.0f};
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(-50.0f, -50.0f);
    ui.frame();
    io.MouseDown[0] = true;
    ui.frame();
    // The ray now passes x = 12 at that depth. The light moves by the distance swept, 12 - 2 = 10,
    // and does not jump to the cursor.
    view.cursorRayDirection = {0.12f, 0.0f, -1.0f};
    ui.frame();
    io.MouseDown[0] = false;
    ui.frame();
    EXPECT_NEAR(light.position[0], 10.0f, 0.5f);
    // The other two axes are compared exactly, since a drag on the x handle must leave them
    // untouched.
    EXPECT_EQ(light.position[1], 0.0f);
    EXPECT_EQ(light.position[2], -100.0f);
}

} // namespace light_editor_test
