/*
 * Builds one ImGui frame of the editor and passes its edits on. The whole frame, from newFrame to
 * endFrame, runs under the present queue's inspector lock, while the tabs edit the caller's
 * configuration records in place and note in a Marks record what kind of change happened. Once
 * that lock is released, a changed sample count triggers the multisampling callback, and the
 * marked configurations are copied into the shared resources under their settings mutex. The
 * Debugger tab can pass a draw call to the library editor, whose window is drawn after the tabs
 * and so opens in the same frame.
 */
#include "lumara/inspector/game_editor.h"

#include "lumara/inspector/inspector.h"
#include "lumara/frame/vi_output_pass.h"
#include "lumara/frame/workload.h"

#include <imgui.h>

#include <algorithm>
#include <mutex>

namespace Lumara {

namespace {

// The window's first place and size, while the settings file has none: ImGui's first place, and a
// size that stays inside the game's window with the same margin.
constexpr float firstMargin = 60.0f;
constexpr float firstWidth = 560.0f;
constexpr float firstHeight = 400.0f; // the draw-call library's
// Lower bound for the sides of both windows: a display 200 wide leaves 200 - 2 * 60 = 80, which is
// raised to 120.
constexpr float minimumSize = 120.0f;

} // namespace

void GameEditor::draw(const GameEditorContext& context) {
    if (context.presentQueue == nullptr) return;
    Marks marks;
    std::uint32_t samplesBefore = 0;
    {
        auto lock = context.presentQueue->lockInspector();
        // The cast gives null both for a queue without an inspector and for an inspector of
        // another type. Returning here, before newFrame, keeps ImGui calls out of a frame that was
        // never begun.
        auto* inspector = dynamic_cast<Inspector*>(context.presentQueue->inspector());
        if (inspector == nullptr) return;
        if (context.userConfig != nullptr) samplesBefore = context.userConfig->msaaSampleCount();
        inspector->newFrame();
        if (context.inspectorOpened != nullptr && *context.inspectorOpened) {
            debugger.camera.enabled = false;
            *context.inspectorOpened = false;
        }
        // Taken before drawOverGame can move the free camera, so the gizmos' mouse test and the
        // shapes drawn at the end of the frame share one view.
        const std::optional<GizmoView> view = gizmoView(context, *inspector);
        if (view) {
            const ImGuiIO& io = ImGui::GetIO();
            inspector->gizmos().newFrame(gizmoAppData(*view, io.MousePos, io.MouseDown[ImGuiMouseButton_Left]));
        }
        // Has to run before the tab bar, because its result selects the Debugger tab in this same
        // frame.
        const bool focus = drawOverGame(context, *inspector);

        placeFirstTime();
        // ImGui wants End after every Begin, even one that returned false, but EndTabBar only
        // after a BeginTabBar that returned true.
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
        drawDrawCallLibrary(context);
        if (view) drawGizmoShapes(inspector->gizmos(), *view, *ImGui::GetBackgroundDrawList());
        inspector->endFrame();
    }
    // Compares the count itself instead of a mark, so the callback runs at most once a frame and
    // not for other edits. It is called after the inspector lock is gone.
    if (context.userConfig != nullptr && context.userConfig->msaaSampleCount() != samplesBefore &&
        context.updateMultisampling) {
        context.updateMultisampling();
    }
    handOver(context, marks);
}

void GameEditor::placeFirstTime() {
    // ImGui's own first size fits the content to the display's height from ImGui's first place, so
    // the window reached past the bottom of the game's window, with its last buttons out of sight.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // On a 1280 by 720 display the window starts at 60, 60 with a width of 1160 cut to 560 and a
    // height of 720 - 120 = 600.
    ImGui::SetNextWindowPos(ImVec2(firstMargin, firstMargin), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(std::clamp(display.x - 2.0f * firstMargin, minimumSize, firstWidth),
                                    std::max(display.y - 2.0f * firstMargin, minimumSize)),
                             ImGuiCond_FirstUseEver);
}

void GameEditor::drawDebuggerTab(const GameEditorContext& context) {
    if (context.workload == nullptr || context.vi == nullptr) return;
    DrawCallKey key;
    bool promote = false;
    debugger.draw(*context.vi, *context.workload, context.debuggerServices, key, promote);
    if (!promote) return;
    drawCallLibraryEditor.promoteDrawCall(key);
    // Focus is asked for only when the window was closed; a window already open takes the new draw
    // call without coming forward.
    drawCallLibraryFocus_ = !drawCallLibraryOpen_;
    drawCallLibraryOpen_ = true;
}

void GameEditor::drawDrawCallLibrary(const GameEditorContext& context) {
    if (!drawCallLibraryOpen_ || context.presets == nullptr) return;
    // First beside the game editor's first place, within the display.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float width = std::clamp(display.x - 2.0f * firstMargin, minimumSize, firstWidth);
    // Right-aligned with the margin: at a display width of 1280 it starts at 1280 - 60 - 560 =
    // 660. A narrow display would push it off the left side, so the margin is the least value.
    ImGui::SetNextWindowPos(ImVec2(std::max(firstMargin, display.x - firstMargin - width), firstMargin),
                            ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(width, std::clamp(display.y - 2.0f * firstMargin, minimumSize, firstHeight)),
                             ImGuiCond_FirstUseEver);
    if (drawCallLibraryFocus_) ImGui::SetNextWindowFocus();
    drawCallLibraryFocus_ = false;
    if (ImGui::Begin(PresetDrawCallLibraryInspector::windowName, &drawCallLibraryOpen_, 0)) {
        // The list with its buttons in the upper half; the properties below scroll with the window.
        ImGui::BeginChild("##drawCallLibraryList", ImVec2(0.0f, ImGui::GetContentRegionAvail().y * 0.5f), false, 0);
        drawCallLibraryEditor.drawList(context.presets->drawCalls);
        ImGui::EndChild();
        ImGui::Separator();
        // Narrow enough fields that a row's title and its two words fit the window's width.
        ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x * 0.3f);
        drawCallLibraryEditor.drawProperties(context.presets->drawCalls, context.presets->materials);
        ImGui::PopItemWidth();
    }
    ImGui::End();
}

void GameEditor::handOver(const GameEditorContext& context, const Marks& marks) {
    SharedFrameResources* shared = context.sharedResources;
    if ((marks.userConfig || marks.resolution) && context.userConfig != nullptr) {
        if (context.userConfigChanged != nullptr) *context.userConfigChanged = true;
        // Validated before the copy, so the shared record receives the values validate leaves, not
        // the raw input of the fields.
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
