/*
 * Draws the controls that rename, delete, create, load and save presets of whatever kind. A row
 * only records a request, in renameRequested or presetToDelete, and drawLibraryControls carries it
 * out, so it has to run after the rows. One name popup serves both creating and renaming: an empty
 * selectedPresetName means create, any other value is the preset to rename.
 */
#include "lumara/inspector/preset_library_inspector.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Lumara {

namespace {

// The popups grow with their messages, which would otherwise be cut at the width they opened with.
constexpr ImGuiWindowFlags popupFlags = ImGuiWindowFlags_AlwaysAutoResize;

const std::array<FileDialog::Filter, 1> libraryFilters = {FileDialog::Filter{"JSON", {"*.json"}}};

void copyName(char (&buffer)[256], const std::string& name) {
    // One byte is kept for the terminator: a name of 300 bytes is cut to 255 and the zero goes to
    // index 255.
    const size_t length = std::min(name.size(), sizeof(buffer) - 1);
    std::memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
}

} // namespace

bool PresetLibraryInspector::drawRowControls(const std::string& presetName) {
    bool changed = false;
    ImGui::SameLine(ImGui::GetWindowWidth() - 130.0f);
    if (ImGui::Button("Rename##preset")) {
        // The name popup is begun in drawLibraryControls, under a different ImGui ID than this row
        // would give it, so the row sets a flag instead of opening it here.
        renameRequested = true;
        selectedPresetName = presetName;
        copyName(presetNameBuffer, presetName);
        changed = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Delete##preset")) ImGui::OpenPopup(deletePresetPopupId);
    if (ImGui::BeginPopupModal(deletePresetPopupId, nullptr, popupFlags)) {
        ImGui::Text("Are you sure you want to delete this preset?");
        if (ImGui::Button("OK##deletePopup")) {
            ImGui::CloseCurrentPopup();
            presetToDelete = presetName;
            changed = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel##deletePopup")) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    return changed;
}

void PresetLibraryInspector::openNewPresetPopup() {
    ImGui::OpenPopup(newPresetPopupId);
    selectedPresetName.clear();
    presetNameBuffer[0] = '\0';
}

bool PresetLibraryInspector::drawLibraryControls(PresetLibraryAccess& library) {
    bool changed = false;
    // drawList calls this once its loop over the preset map has ended; erasing in the row itself
    // would invalidate the iterator the loop stands on.
    if (!presetToDelete.empty()) {
        library.erase(presetToDelete);
        if (selectedPresetName == presetToDelete) selectedPresetName.clear();
        presetToDelete.clear();
        changed = true;
    }

    ImGui::NewLine();
    if (ImGui::Button("New preset")) openNewPresetPopup();
    if (renameRequested) {
        ImGui::OpenPopup(newPresetPopupId);
        renameRequested = false;
    }
    // Disabled buttons return false, which keeps a null fileDialog from being dereferenced below.
    ImGui::BeginDisabled(fileDialog == nullptr);
    ImGui::SameLine();
    if (ImGui::Button("Load library")) {
        libraryPath = fileDialog->openFile(libraryFilters);
        if (!libraryPath.empty()) {
            // The file replaces the library; one that cannot be read leaves it empty.
            library.clear();
            library.load(libraryPath);
            changed = true;
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Save library")) {
        libraryPath = fileDialog->saveFile(libraryFilters);
        if (!libraryPath.empty()) {
            library.save(libraryPath);
            changed = true;
        }
    }
    ImGui::EndDisabled();

    if (ImGui::BeginPopupModal(newPresetPopupId, nullptr, popupFlags)) {
        ImGui::InputText("##newPresetName", presetNameBuffer, sizeof(presetNameBuffer), 0);
        const std::string name = presetNameBuffer;
        // While renaming "a", leaving "a" in the field is not a clash with itself: `differs` is
        // false, OK stays enabled and merely closes the popup. For a new preset the selection is
        // empty, so any name typed differs and is looked up.
        const bool differs = name != selectedPresetName;
        const bool inUse = differs && library.contains(name);
        ImGui::BeginDisabled(name.empty() || inUse);
        if (ImGui::Button("OK")) {
            if (selectedPresetName.empty()) {
                library.insertTemplate(name);
                changed = true;
            } else if (differs) {
                library.rename(selectedPresetName, name);
                // The selection follows the new key, as the property editors find their preset by
                // this name.
                selectedPresetName = name;
                changed = true;
            }
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
        if (name.empty()) ImGui::Text("Please enter a valid name.");
        if (inUse) ImGui::Text("That name is already being used.");
        ImGui::EndPopup();
    }
    return changed;
}

} // namespace Lumara
