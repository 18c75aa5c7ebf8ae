// The editor flow every preset library shares, drawn with Dear ImGui inside a window its caller
// opens: the list of presets with their enabled boxes and selection, rename, delete with
// confirmation, new preset, and loading and saving the library through the file dialogs. Each kind's
// editor adds its property editor and its own steps. Editors change their library only on the thread
// that draws them.
#pragma once

#include "lumara/inspector/file_dialog.h"
#include "lumara/inspector/imgui_compat.h"
#include "lumara/presets/preset_library.h"

#include <filesystem>
#include <string>

namespace Lumara {

// What the common controls do to a library, whatever its kind.
class PresetLibraryAccess {
public:
    virtual bool contains(const std::string& name) const = 0;
    virtual void erase(const std::string& name) = 0;
    virtual void rename(const std::string& from, const std::string& to) = 0;
    virtual void insertTemplate(const std::string& name) = 0; // a copy of the template preset
    virtual void clear() = 0;
    virtual bool load(const std::filesystem::path& path) = 0;
    virtual bool save(const std::filesystem::path& path) = 0;

protected:
    ~PresetLibraryAccess() = default;
};

template <class Preset> class PresetLibraryAccessOf final : public PresetLibraryAccess {
public:
    PresetLibraryAccessOf(PresetLibrary<Preset>& of, const Preset& copied) : library(of), templatePreset(copied) {}
    bool contains(const std::string& name) const override { return library.presetMap.contains(name); }
    void erase(const std::string& name) override { library.presetMap.erase(name); }
    void rename(const std::string& from, const std::string& to) override { library.rename(from, to); }
    void insertTemplate(const std::string& name) override { library.presetMap[name] = templatePreset; }
    void clear() override { library.presetMap.clear(); }
    bool load(const std::filesystem::path& path) override { return library.load(path); }
    bool save(const std::filesystem::path& path) override { return library.save(path); }

private:
    PresetLibrary<Preset>& library;
    const Preset& templatePreset;
};

class PresetLibraryInspector {
public:
    static constexpr char newPresetPopupId[32] = "New preset name";
    static constexpr char deletePresetPopupId[32] = "Delete preset";

    // A row's "Rename##preset" and "Delete##preset" buttons and its delete confirmation; true when
    // rename was pressed or a deletion confirmed (carried out by the library controls).
    bool drawRowControls(const std::string& presetName);

    // The pending deletion, "New preset", "Load library", "Save library" and the name popup; true
    // when the library changed.
    bool drawLibraryControls(PresetLibraryAccess& library);

    template <class Preset> bool drawLibraryControls(PresetLibrary<Preset>& library, const Preset& templatePreset) {
        PresetLibraryAccessOf<Preset> access(library, templatePreset);
        return drawLibraryControls(access);
    }

    // The common list: per preset an "##enabled" box, a selectable name and the row controls, inside
    // the child region `childId`; `rowStep(name, selected)` runs after the selectable and
    // `beforeControls()` after the list. Then the library controls with `templatePreset`. True when
    // the library changed; `libraryControlsChanged` tells whether the controls changed it.
    template <class Preset, class RowStep, class BeforeControls>
    bool drawList(PresetLibrary<Preset>& library, const char* childId, const Preset& templatePreset, RowStep rowStep,
                  BeforeControls beforeControls, bool* libraryControlsChanged) {
        bool changed = false;
        ImGui::BeginChild(childId, ImVec2(0.0f, -64.0f), false, 0);
        for (auto& [name, preset] : library.presetMap) {
            ImGui::PushID(name.c_str());
            changed |= ImGui::Checkbox("##enabled", &preset.enabled);
            ImGui::SameLine();
            const bool selected = selectedPresetName == name;
            if (ImGui::Selectable(name.c_str(), selected, imgui::SelectableAllowOverlap)) selectedPresetName = name;
            rowStep(name, selected);
            changed |= drawRowControls(name);
            ImGui::PopID();
        }
        ImGui::EndChild();
        beforeControls();
        const bool controlsChanged = drawLibraryControls(library, templatePreset);
        if (libraryControlsChanged) *libraryControlsChanged = controlsChanged;
        return changed || controlsChanged;
    }

    template <class Preset> bool drawList(PresetLibrary<Preset>& library, const char* childId, const Preset& templatePreset) {
        return drawList(library, childId, templatePreset, [](const std::string&, bool) {}, [] {}, nullptr);
    }

    std::string selectedPresetName; // empty: none
    std::string presetToDelete;     // a confirmed deletion not yet carried out
    char presetNameBuffer[256] = {};
    bool renameRequested = false;
    std::filesystem::path libraryPath; // the path last returned by a file dialog
    FileDialog* fileDialog = nullptr;  // the application's; without one the file buttons are disabled

protected:
    // Opens the name popup for a new preset: no selection, an empty name.
    void openNewPresetPopup();
};

} // namespace Lumara
