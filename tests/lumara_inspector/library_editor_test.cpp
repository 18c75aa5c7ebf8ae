// The common library editor flow, driven through the scene library's editor: rename, new preset,
// delete, and loading and saving through the file dialogs.
#include "imgui_harness.h"
#include "scripted_file_dialog.h"
#include "lumara/inspector/preset_scene_inspector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace library_editor_test {

using zanth::test::ImGuiHarness;

using zanth::test::ScriptedFileDialog;

// Each test gets a fresh library of two presets, an editor and a scripted file dialog, with the
// harness drawing the list and then the properties in every frame. Tests click visible labels
// through the harness and then check both the shown text and the library itself.
class LibraryEditor : public ::testing::Test {
protected:
    LibraryEditor() {
        // The two exposures differ, so a test can tell whose values a preset carries after a
        // rename, a refusal or a load.
        library.presetMap["alpha"].tonemapExposure = 1.0f;
        library.presetMap["beta"].tonemapExposure = 2.0f;
        editor.fileDialog = &dialog;
    }

    // The name popup's own buttons are "OK" and "Cancel", the only ones of the editor so named.
    bool namePopupOpen() const { return ui.shows("Cancel"); }

    // Clicks into the popup's name field, the line above its buttons, and types `name` over it.
    void typeName(const std::string& name) {
        // A failed assertion here leaves only this helper, and the calling test carries on.
        const auto ok = ui.find("OK");
        ASSERT_TRUE(ok);
        // The field has no label to find, so its place is worked out from the OK button: one frame
        // height plus spacing higher, which is 13 + 6 + 4 = 23 pixels with ImGui's default font
        // and style.
        ui.clickAt(ImVec2(ok->min.x + 20.0f, ok->centre().y - ImGui::GetFrameHeightWithSpacing()));
        ui.replaceText(name);
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : library.presetMap) out.push_back(entry.first);
        return out;
    }

    Lumara::PresetSceneLibrary library;
    Lumara::PresetSceneLibraryInspector editor;
    ScriptedFileDialog dialog;
    // Overwritten in every frame, so it has to be read straight after the frame of interest.
    bool changedThisFrame = false;
    std::string selectionAfterList;
    // Declared last, so the harness is destroyed before the library and editor its callback draws.
    // The selection is sampled between the two panels, which shows what the list left behind
    // before the properties ran.
    ImGuiHarness ui{[this] {
        changedThisFrame = editor.drawList(library);
        selectionAfterList = editor.selectedPresetName;
        ImGuiHarness::sideWindow("Properties", [this] { editor.drawProperties(library); });
    }};
};

TEST_F(LibraryEditor, RenamingToItsOwnNameClosesThePopupUnchanged) {
    // Labels are looked up in the last drawn frame, so nothing can be found until some frames have
    // run.
    ui.idle(2);
    ASSERT_TRUE(ui.click("Rename", "alpha"));
    ASSERT_TRUE(namePopupOpen());
    EXPECT_EQ(editor.selectedPresetName, "alpha");
    ASSERT_TRUE(ui.click("OK"));
    EXPECT_FALSE(namePopupOpen());
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(editor.selectedPresetName, "alpha");
}

TEST_F(LibraryEditor, RenamingToAnotherPresetsNameIsRefusedAndAFreshNameRenames) {
    ui.idle(2);
    ASSERT_TRUE(ui.click("Rename", "alpha"));
    typeName("beta");
    EXPECT_TRUE(ui.shows("That name is already being used."));
    // A click succeeds whenever the label is visible, even on a disabled button, so the refusal is
    // proved by the popup staying open and the names staying the same.
    ASSERT_TRUE(ui.click("OK"));
    EXPECT_TRUE(namePopupOpen()) << "OK is disabled while the name is in use";
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "beta"}));

    typeName("gamma");
    EXPECT_FALSE(ui.shows("That name is already being used."));
    ASSERT_TRUE(ui.click("OK"));
    EXPECT_FALSE(namePopupOpen());
    EXPECT_EQ(names(), (std::vector<std::string>{"beta", "gamma"}));
    EXPECT_EQ(editor.selectedPresetName, "gamma");
    EXPECT_EQ(library.presetMap.at("gamma").tonemapExposure, 1.0f) << "the renamed preset keeps its values";
}

TEST_F(LibraryEditor, NewPresetIsRefusedForAnExistingOrEmptyNameAndCopiesTheTemplateOtherwise) {
    ui.idle(2);
    // Selecting a preset first makes the empty selection checked below a real change.
    ASSERT_TRUE(ui.click("alpha"));
    ASSERT_TRUE(ui.click("New preset"));
    EXPECT_EQ(editor.selectedPresetName, "");
    EXPECT_TRUE(ui.shows("Please enter a valid name."));
    typeName("alpha");
    EXPECT_TRUE(ui.shows("That name is already being used."));
    ASSERT_TRUE(ui.click("OK"));
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(library.presetMap.at("alpha").tonemapExposure, 1.0f);

    // The refused popup is still open, and typing replaces the whole of the old name.
    typeName("delta");
    ASSERT_TRUE(ui.click("OK"));
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "beta", "delta"}));
    EXPECT_EQ(library.presetMap.at("delta").tonemapExposure, Lumara::PresetScene().tonemapExposure);
    EXPECT_EQ(editor.selectedPresetName, "") << "a new preset is not selected";

    ASSERT_TRUE(ui.click("New preset"));
    ASSERT_TRUE(ui.click("Cancel"));
    EXPECT_FALSE(namePopupOpen());
    EXPECT_EQ(library.presetMap.size(), 3u);
}

TEST_F(LibraryEditor, DeletingTheSelectedPresetClearsTheSelectionInTheSameFrame) {
    ui.idle(2);
    ASSERT_TRUE(ui.click("alpha"));
    ASSERT_EQ(editor.selectedPresetName, "alpha");
    ASSERT_TRUE(ui.click("Delete", "beta"));
    ASSERT_TRUE(ui.shows("Are you sure you want to delete this preset?"));
    ASSERT_TRUE(ui.click("Cancel"));
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "beta"}));

    ASSERT_TRUE(ui.click("Delete", "alpha"));
    const auto ok = ui.find("OK");
    ASSERT_TRUE(ok);
    // The click is made by hand because the harness's own click ends with 30 idle frames, which
    // would overwrite the values sampled in the confirming frame. The button acts on release, so
    // the third frame is the one that deletes.
    ImGui::GetIO().MousePos = ok->centre();
    ui.frame();
    ImGui::GetIO().MouseDown[0] = true;
    ui.frame();
    ImGui::GetIO().MouseDown[0] = false;
    ui.frame(); // the confirming frame: the rows ran, then the library controls deleted
    EXPECT_TRUE(changedThisFrame);
    EXPECT_EQ(selectionAfterList, "");
    EXPECT_EQ(names(), (std::vector<std::string>{"beta"}));
    // The confirming frame had already drawn the row before the deletion, so its text is gone only
    // after another frame.
    ui.frame();
    EXPECT_FALSE(ui.shows("alpha"));
}

TEST_F(LibraryEditor, ACancelledLoadDialogChangesNothing) {
    ui.idle(2);
    ASSERT_TRUE(ui.click("Load library"));
    // The click runs 33 frames, 3 for the button and 30 idle, and the dialog must be asked in just
    // one of them.
    EXPECT_EQ(dialog.asked, 1);
    ASSERT_EQ(dialog.lastFilters.size(), 1u);
    EXPECT_EQ(dialog.lastFilters[0].name, "JSON");
    EXPECT_EQ(dialog.lastFilters[0].patterns, std::vector<std::string>{"*.json"});
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(library.presetMap.at("alpha").tonemapExposure, 1.0f);
}

TEST_F(LibraryEditor, SavingAndLoadingThroughTheDialogsReplacesTheLibraryWithTheFile) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "library_editor_files";
    std::filesystem::create_directories(folder);
    const auto file = folder / "scenes.json";
    ui.idle(2);
    // The answer has to be queued before the click, since the dialog is asked during the click's
    // own frames.
    dialog.answers = {file};
    ASSERT_TRUE(ui.click("Save library"));
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(editor.libraryPath, file);

    // Memory now differs from the file both ways, one preset missing and one extra, so a load that
    // merged would leave "omega" behind.
    library.presetMap.erase("alpha");
    library.presetMap["omega"];
    dialog.answers = {file};
    ASSERT_TRUE(ui.click("Load library"));
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "beta"})) << "presets not in the file are gone";
    EXPECT_EQ(library.presetMap.at("alpha").tonemapExposure, 1.0f);

    // The capture must surround the click, because the message is printed while its frames run.
    testing::internal::CaptureStderr();
    dialog.answers = {folder / "missing.json"};
    ASSERT_TRUE(ui.click("Load library"));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Unable to open file at"), std::string::npos) << printed;
    EXPECT_TRUE(library.presetMap.empty()) << "an unreadable file leaves the library emptied";
    std::filesystem::remove_all(folder);
}

TEST_F(LibraryEditor, WithoutADialogTheFileButtonsAreDisabled) {
    editor.fileDialog = nullptr;
    ui.idle(2);
    // True here means only that the label was found; the unchanged names below show that the click
    // had no effect on the library.
    EXPECT_TRUE(ui.click("Load library"));
    EXPECT_TRUE(ui.click("Save library"));
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "beta"}));
}

} // namespace library_editor_test
