// The game editor's "Textures" tab: the loaded texture packs with the defaults of a pack loaded as a
// single folder, the buttons that load, save, edit and unload packs, and texture dumping.
#include "lumara/inspector/game_editor.h"

#include "lumara/inspector/file_dialog.h"
#include "lumara/textures/texture_cache.h"

#include <imgui.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace Lumara {

namespace {

// A copy of the cache's pack state, taken anew for each drawing of the tab. The initial values
// stand in when there is no cache: an empty directory list keeps the path lines, the defaults and
// the unload button away.
struct LoadedPacks {
    std::vector<std::filesystem::path> directories;
    bool singleDirectory = false;
    ReplacementShift defaultShift = ReplacementShift::Half;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
};

// Holds textureMapMutex only while copying. The lock is gone on return, so the cache calls that
// the tab makes later run without it, and no reference into the map outlives it.
LoadedPacks readLoadedPacks(TextureCache& cache) {
    LoadedPacks packs;
    std::lock_guard lock(cache.textureMapMutex);
    const ReplacementMap& map = cache.textureMap.replacementMap;
    for (const ReplacementDirectory& directory : map.directories) packs.directories.push_back(directory.path);
    packs.singleDirectory = map.databaseEditable;
    packs.defaultShift = map.database.config.defaultShift;
    packs.defaultOperation = map.database.config.defaultOperation;
    return packs;
}

// ImGui takes UTF-8 in plain char strings, while u8string gives char8_t in C++20, hence the copy
// byte by byte.
std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A source that cannot even be queried leaves the packs as they were; the person may pick another.
void loadSources(TextureCache& cache, const std::vector<std::filesystem::path>& paths) {
    std::vector<ReplacementDirectory> sources;
    // Order and duplicates are kept as given; each source starts with only its path filled in.
    for (const std::filesystem::path& path : paths) sources.push_back(ReplacementDirectory{path, {}});
    try {
        // The whole list goes in one call. Only filesystem errors are caught here; any other
        // exception passes on to the caller.
        cache.loadReplacementDirectories(sources);
    } catch (const std::filesystem::filesystem_error& error) {
        std::fprintf(stderr, "Texture pack could not be loaded: %s\n", error.what());
    }
}

// Asks again and again until the dialog is cancelled; the answers in the order given.
template <typename Ask> std::vector<std::filesystem::path> askRepeatedly(Ask ask) {
    std::vector<std::filesystem::path> chosen;
    // The first question comes before the first test, so cancelling at once gives an empty list.
    // Two picks and a cancel make three calls and two paths.
    for (std::filesystem::path path = ask(); !path.empty(); path = ask()) chosen.push_back(path);
    return chosen;
}

const std::array<FileDialog::Filter, 1> packFilters = {FileDialog::Filter{"LMZ Files", {"*.lmz"}}};

// Draws from the copy in packs: each combo edits a local index, and the cache is told only in the
// frame in which the choice changes. The next frame reads the value back from the cache.
void packDefaults(TextureCache& cache, const LoadedPacks& packs) {
    ImGui::BeginDisabled(!packs.singleDirectory);
    // The position of a label is the numeric value of its enumerator, since the index is cast both
    // ways. Reordering either the labels or ReplacementShift alone would set the wrong shift.
    static constexpr std::array<const char*, 2> shifts = {"None", "Half"};
    int shift = static_cast<int>(packs.defaultShift);
    if (ImGui::Combo("Default Shift", &shift, shifts.data(), static_cast<int>(shifts.size()))) {
        cache.setReplacementDefaultShift(static_cast<ReplacementShift>(shift));
    }
    // Tied to the numeric values of ReplacementOperation in the same way as the shifts above.
    static constexpr std::array<const char*, 3> operations = {"Preload", "Stream", "Stall"};
    int operation = static_cast<int>(packs.defaultOperation);
    if (ImGui::Combo("Default Operation", &operation, operations.data(), static_cast<int>(operations.size()))) {
        cache.setReplacementDefaultOperation(static_cast<ReplacementOperation>(operation));
    }
    // Tests the copied value, so after a change in the combo the warning appears or goes one frame
    // later.
    if (packs.defaultOperation != ReplacementOperation::Stream) {
        ImGui::TextUnformatted("Operation modes other than 'Stream' are not good for performance.");
        ImGui::TextUnformatted("Only set this if you know what you're doing!");
    }
    // Ends before the explanation below, so that text is not greyed out with the controls it
    // explains.
    ImGui::EndDisabled();
    if (!packs.singleDirectory) {
        ImGui::TextUnformatted("Properties can only be edited when loading a texture pack as a single directory.");
    }
}

} // namespace

// Draws all widgets first and keeps the clicks in flags; the actions run after the last widget,
// once every Begin has its End, because a dialog holds up this function until it is answered. The
// flags also guard the pointers: a disabled button returns false, so cache, dialog and pickFolder
// are used below only when present.
void GameEditor::drawTexturesTab(const GameEditorContext& context) {
    TextureCache* cache = context.debuggerServices.textureCache;
    FileDialog* dialog = context.debuggerServices.fileDialog;
    LoadedPacks packs;
    if (cache != nullptr) packs = readLoadedPacks(*cache);
    for (const std::filesystem::path& directory : packs.directories) {
        ImGui::Text("Texture replacement path: %s", utf8(directory).c_str());
    }
    if (cache != nullptr && !packs.directories.empty()) packDefaults(*cache, packs);

    // The buttons sit at the bottom of the tab.
    ImGui::BeginChild("##textureReplacements", ImVec2(0.0f, -64.0f));
    // EndChild is due whatever BeginChild returned. The child is empty: its negative height leaves
    // 64 pixels below it for the buttons.
    ImGui::EndChild();

    const bool packButtons = cache != nullptr;
    ImGui::BeginDisabled(!packButtons || dialog == nullptr);
    const bool loadPack = ImGui::Button("Load pack");
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!packButtons || !context.pickFolder);
    const bool loadDirectory = ImGui::Button("Load directory");
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!packButtons);
    const bool saveDirectory = ImGui::Button("Save directory");
    ImGui::EndDisabled();
    ImGui::SameLine();
    bool dumping = false;
    // Dumping depends on the folder pointer alone and works without a cache. An empty path means
    // that no dumping is going on, which also picks the label.
    if (context.textureDumpFolder != nullptr) {
        dumping = ImGui::Button(context.textureDumpFolder->empty() ? "Start dumping textures"
                                                                   : "Stop dumping textures");
    }
    bool removeUnused = false;
    // True only after a cache was read, so the removal below can use the pointer without a test of
    // its own. The same holds for the unload button and its list of directories.
    if (packs.singleDirectory) {
        ImGui::SameLine();
        removeUnused = ImGui::Button("Remove unused entries");
    }
    bool unload = false;
    if (!packs.directories.empty()) {
        ImGui::SameLine();
        unload = ImGui::Button("Unload textures");
    }
    ImGui::BeginDisabled(!packButtons || dialog == nullptr);
    const bool loadPacks = ImGui::Button("Load packs");
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!packButtons || !context.pickFolder);
    const bool loadDirectories = ImGui::Button("Load directories");
    ImGui::EndDisabled();

    // At most one action of this chain runs in a frame; the four tests after it stand on their
    // own.
    if (loadPack) {
        const std::filesystem::path pack = dialog->openFile(packFilters);
        if (!pack.empty()) loadSources(*cache, {pack});
    } else if (loadDirectory) {
        const std::filesystem::path directory = context.pickFolder();
        if (!directory.empty()) loadSources(*cache, {directory});
    } else if (saveDirectory) {
        cache->saveReplacementDatabase();
    } else if (dumping) {
        // A reference to the caller's path: clearing or assigning it here is what stops or starts
        // the dumping, and the next frame's label follows from it.
        std::filesystem::path& dumpFolder = *context.textureDumpFolder;
        if (!dumpFolder.empty()) {
            dumpFolder.clear();
        } else {
            // A new dumping period starts even when the picker is cancelled.
            if (context.pickFolder) dumpFolder = context.pickFolder();
            // Stopping leaves the hashes as they are; they are emptied at the next start.
            if (context.dumpedHashes != nullptr) context.dumpedHashes->clear();
        }
    }
    if (removeUnused) cache->removeUnusedEntriesFromDatabase();
    if (unload) cache->clearReplacementDirectories();
    if (loadPacks) {
        // The dialog reopens after each pick until it is cancelled, and only then is the collected
        // list loaded, in a single call.
        const auto chosen = askRepeatedly([&] { return dialog->openFile(packFilters); });
        if (!chosen.empty()) loadSources(*cache, chosen);
    }
    if (loadDirectories) {
        const auto chosen = askRepeatedly([&] { return context.pickFolder(); });
        if (!chosen.empty()) loadSources(*cache, chosen);
    }
}

} // namespace Lumara
