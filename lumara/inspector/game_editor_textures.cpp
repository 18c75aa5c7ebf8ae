// The game editor's "Textures" tab: texture dumping. The texture cache loads no replacement packs yet,
// so the tab says so in place of the pack controls.
#include "lumara/inspector/game_editor.h"

#include <imgui.h>

namespace Lumara {

void GameEditor::drawTexturesTab(const GameEditorContext& context) {
    ImGui::TextUnformatted("Texture replacement packs are not available in this build.");
    // The buttons sit at the bottom of the tab.
    ImGui::BeginChild("##textureReplacements", ImVec2(0.0f, -64.0f));
    ImGui::EndChild();
    if (context.textureDumpFolder == nullptr) return;
    std::filesystem::path& dumpFolder = *context.textureDumpFolder;
    if (!dumpFolder.empty()) {
        if (ImGui::Button("Stop dumping textures")) dumpFolder.clear();
    } else if (ImGui::Button("Start dumping textures")) {
        // A new dumping period starts even when the picker is cancelled.
        if (context.pickFolder) dumpFolder = context.pickFolder();
        if (context.dumpedHashes != nullptr) context.dumpedHashes->clear();
    }
}

} // namespace Lumara
