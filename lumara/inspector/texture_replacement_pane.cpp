/*
 * Shows one texture's hash and the replacement found for it, and lets the user choose a file or
 * change the stored shift and operation. Each step first copies the packs' state under the cache's
 * lock and then works on the copy, so no widget or file dialog runs while this code holds the
 * lock. A chosen file passes checks on the pack and on its path before it reaches the caller's
 * callback; a failed check opens a popup, which later draws keep submitting until it is closed.
 */
#include "lumara/inspector/texture_replacement_pane.h"

#include "lumara/inspector/file_dialog.h"
#include "lumara/textures/texture_cache.h"

#include <imgui.h>

#include <array>
#include <mutex>
#include <optional>
#include <system_error>

namespace Lumara {

namespace {

// Each text is both the popup's title and its ImGui ID, so replace and draw must use the same
// constant for a popup to appear.
constexpr const char* replaceDirectoryOnly = "Replace directory only";
constexpr const char* replaceOutdated = "Replace outdated";
constexpr const char* replaceError = "Replace error";
// Databases of this hash version or older hash textures differently from what the debugger shows.
constexpr uint32_t outdatedHashVersion = 4;

// What the pane shows of the loaded packs, read under the cache's lock.
struct PackState {
    bool singleDirectory = false;
    uint32_t hashVersion = 0;
    std::filesystem::path firstDirectory;
    std::optional<ResolvedReplacement> entry;
};

// Returns copies, not references into the maps, because the result is used after the lock is
// released.
PackState readPackState(TextureCache& cache, uint64_t hash) {
    PackState state;
    std::lock_guard lock(cache.textureMapMutex);
    const ReplacementMap& map = cache.textureMap.replacementMap;
    state.singleDirectory = map.databaseEditable;
    state.hashVersion = map.database.config.hashVersion;
    if (!map.directories.empty()) state.firstDirectory = map.directories.front().path;
    // Runs from the last map to the first, so a hash found in several maps takes the entry of the
    // last one. With three maps the order is 2, 1, 0; with none the body does not run and the
    // entry stays empty.
    for (size_t j = map.resolvedPathMaps.size(); j-- > 0;) {
        const auto found = map.resolvedPathMaps[j].find(hash);
        if (found == map.resolvedPathMaps[j].end()) continue;
        state.entry = found->second;
        break;
    }
    return state;
}

// ImGui allows EndPopup only after BeginPopupModal returned true, hence the early return while the
// popup is closed.
void messagePopup(const char* id, const char* text, const char* close) {
    if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted(text);
    if (ImGui::Button(close)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

} // namespace

std::filesystem::path replacementRelativePath(const std::filesystem::path& file,
                                              const std::filesystem::path& directory) {
    // The error_code overloads report a filesystem failure instead of throwing; it becomes the
    // empty path, which replace answers with the error popup. For example, /packs/a/ui/x.png
    // relative to /packs/a gives ui/x.png.
    std::error_code error;
    const std::filesystem::path canonicalFile = std::filesystem::weakly_canonical(file, error);
    if (error) return {};
    const std::filesystem::path canonicalDirectory = std::filesystem::weakly_canonical(directory, error);
    if (error) return {};
    return canonicalFile.lexically_relative(canonicalDirectory);
}

void TextureReplacementPane::draw(uint64_t hash, uint32_t shift) {
    // Sixteen hex digits and the terminator. The same text goes to the clipboard, without the 0x
    // shown in the pane.
    char hashText[17];
    std::snprintf(hashText, sizeof hashText, "%016llx", static_cast<unsigned long long>(hash));
    ImGui::Text("Hash: 0x%s", hashText);
    ImGui::SameLine();
    // The button stays disabled while the callback or the dialog is absent, because replace uses
    // both without testing them.
    ImGui::BeginDisabled(!addReplacement_ || fileDialog_ == nullptr);
    if (ImGui::Button("Replace")) replace(hash, shift);
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Copy hash")) ImGui::SetClipboardText(hashText);

    // The popups are submitted at the ID level where replace opens them, and before the early
    // return below, so that messages also appear for a hash that has no replacement yet.
    messagePopup(replaceError, "The texture must be relative to the current texture pack's directory.",
                 "Close##replaceError");
    messagePopup(replaceOutdated,
                 "The texture database must be upgraded before being able to do manual replacements (use the "
                 "texture hasher tool).",
                 "Close##replaceOutdated");
    messagePopup(replaceDirectoryOnly,
                 "Textures can only be replaced when loading a texture pack as a single directory.",
                 "Close##replaceDirectoryOnly");

    const PackState state = readPackState(cache_, hash);
    if (!state.entry) return;
    ImGui::BeginDisabled(!state.singleDirectory);
    ImGui::Text("Replacement: %s", state.entry->relativePath.c_str());
    static constexpr std::array<const char*, 3> shifts = {"None", "Half", "Auto"};
    // The combo works with an index into the labels, so their order must follow the enum's values;
    // the same holds for the operations below.
    int chosenShift = static_cast<int>(state.entry->storedShift);
    if (ImGui::Combo("Shift", &chosenShift, shifts.data(), static_cast<int>(shifts.size()))) {
        cache_.setReplacementShift(hash, static_cast<ReplacementShift>(chosenShift));
    }
    static constexpr std::array<const char*, 4> operations = {"Preload", "Stream", "Stall", "Auto"};
    int chosenOperation = static_cast<int>(state.entry->storedOperation);
    if (ImGui::Combo("Operation", &chosenOperation, operations.data(), static_cast<int>(operations.size()))) {
        cache_.setReplacementOperation(hash, static_cast<ReplacementOperation>(chosenOperation));
    }
    ImGui::EndDisabled();
    if (!state.singleDirectory) {
        ImGui::TextUnformatted("Properties can only be edited when loading a texture pack as a single directory.");
    }
}

void TextureReplacementPane::replace(uint64_t hash, uint32_t shift) {
    const PackState state = readPackState(cache_, hash);
    if (!state.singleDirectory) {
        ImGui::OpenPopup(replaceDirectoryOnly);
        return;
    }
    // A version 4 database is refused here, a version 5 one goes on.
    if (state.hashVersion <= outdatedHashVersion) {
        ImGui::OpenPopup(replaceOutdated);
        return;
    }
    static const std::array<FileDialog::Filter, 1> imageFilters = {
        FileDialog::Filter{"Image Files", {"*.dds", "*.png"}}};
    const std::filesystem::path file = fileDialog_->openFile(imageFilters);
    if (file.empty()) return;
    const std::filesystem::path relative = replacementRelativePath(file, state.firstDirectory);
    if (relative.empty()) {
        ImGui::OpenPopup(replaceError);
        return;
    }
    // The generic form has forward slashes on every platform. Its char8_t string does not convert
    // to std::string, so the bytes are copied across.
    const std::u8string path = relative.generic_u8string();
    addReplacement_(hash, std::string(path.begin(), path.end()), shift);
}

} // namespace Lumara
