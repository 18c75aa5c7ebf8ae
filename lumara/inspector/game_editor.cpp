#include "lumara/inspector/game_editor.h"

#include "lumara/inspector/inspector.h"
#include "lumara/frame/vi_output_pass.h"
#include "lumara/frame/workload.h"

#include <imgui.h>

#include <mutex>

namespace Lumara {

void GameEditor::draw(const GameEditorContext& context) {
    if (context.presentQueue == nullptr) return;
    Marks marks;
    std::uint32_t samplesBefore = 0;
    {
        auto lock = context.presentQueue->lockInspector();
        auto* inspector = dynamic_cast<Inspector*>(context.presentQueue->inspector());
        if (inspector == nullptr) return;
        if (context.userConfig != nullptr) samplesBefore = context.userConfig->msaaSampleCount();
        inspector->newFrame();
        if (context.inspectorOpened != nullptr && *context.inspectorOpened) {
            debugger.camera.enabled = false;
            *context.inspectorOpened = false;
        }
        const bool focus = drawOverGame(context, *inspector);

        if (ImGui::Begin("Game editor", nullptr, 0) && ImGui::BeginTabBar("##tabs")) {
            if (ImGui::BeginTabItem("Configuration")) {
                drawConfigurationTab(context, *inspector, marks);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Textures")) {
                drawTexturesTab(context);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Debugger", nullptr, focus ? ImGuiTabItemFlags_SetSelected : 0)) {
                drawDebuggerTab(context);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Render")) {
                drawRenderTab(context, *inspector);
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
        ImGui::End();
        inspector->endFrame();
    }
    if (context.userConfig != nullptr && context.userConfig->msaaSampleCount() != samplesBefore &&
        context.updateMultisampling) {
        context.updateMultisampling();
    }
    handOver(context, marks);
}

void GameEditor::drawDebuggerTab(const GameEditorContext& context) {
    if (context.workload == nullptr || context.vi == nullptr) return;
    DrawCallKey key;
    bool promote = false;
    debugger.draw(*context.vi, *context.workload, context.debuggerServices, key, promote);
    if (promote) drawCallLibraryEditor.promoteDrawCall(key);
}

void GameEditor::handOver(const GameEditorContext& context, const Marks& marks) {
    SharedFrameResources* shared = context.sharedResources;
    if ((marks.userConfig || marks.resolution) && context.userConfig != nullptr) {
        if (context.userConfigChanged != nullptr) *context.userConfigChanged = true;
        context.userConfig->validate();
        if (shared != nullptr) {
            std::lock_guard lock(shared->settingsMutex);
            shared->userConfiguration = *context.userConfig;
            shared->settingsPending = true;
            shared->targetsInvalid = marks.resolution;
            shared->settingsApplied = false;
        }
    }
    if (shared == nullptr) return;
    if (marks.enhancement && context.enhancementConfig != nullptr) {
        std::lock_guard lock(shared->settingsMutex);
        shared->enhancementConfiguration = *context.enhancementConfig;
    }
    if (marks.emulator && context.emulatorConfig != nullptr) {
        std::lock_guard lock(shared->settingsMutex);
        shared->emulatorConfiguration = *context.emulatorConfig;
    }
}

} // namespace Lumara
