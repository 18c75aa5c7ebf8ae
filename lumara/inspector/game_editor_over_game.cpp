// What the game editor does on the game's image outside its window: the free camera flown with the
// middle button, the draw calls under a right click offered in the pick popup, and the view the gizmo
// layer's shapes are placed in and drawn with.
#include "lumara/inspector/game_editor.h"

#include "lumara/frame/vi_output_pass.h"
#include "lumara/frame/workload.h"
#include "lumara/inspector/inspector.h"

#include <imgui.h>

#include <SDL_keyboard.h>

#include <mutex>

namespace Lumara {

namespace {

// The rectangle the video output is drawn into on the swap chain.
VIOutputPass::Fit imageFit(const GameEditorContext& context, const Inspector& inspector, const VI& vi, float scale[2]) {
    // Without shared resources the scale keeps whatever the caller put in it, so callers fill it
    // with 1 first. The mutex covers only the copying of the shared values, not the fit computed
    // from them.
    bool removeBlackBorders = false;
    uint32_t downsample = 1;
    if (context.sharedResources != nullptr) {
        std::lock_guard lock(context.sharedResources->settingsMutex);
        scale[0] = context.sharedResources->resolutionScale[0];
        scale[1] = context.sharedResources->resolutionScale[1];
        removeBlackBorders = context.sharedResources->enhancementConfiguration.removeBlackBorders != 0;
    }
    // The input box accepts zero and negative numbers, and validation comes only at the end of an
    // edited frame. Without the lower bound, -3 would turn into a huge unsigned factor.
    if (context.userConfig != nullptr) downsample = static_cast<uint32_t>(std::max(1, context.userConfig->downsampleMultiplier));
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    return inspector.swapChain() != nullptr
               ? VIOutputPass::fitToSwapChain(*inspector.swapChain(), vi, scale, downsample, removeBlackBorders)
               : VIOutputPass::fitToSize(display.x, display.y, vi, scale, downsample, removeBlackBorders);
}

// The mouse position in the video-interface image's pixels, through the rectangle the video output
// is drawn into on the swap chain.
Float4 imageCursor(const GameEditorContext& context, const Inspector& inspector, const VI& vi) {
    float scale[2] = {1.0f, 1.0f};
    const VIOutputPass::Fit fit = imageFit(context, inspector, vi, scale);
    const VI::Size size = vi.screenSize();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const float halfWidth = fit.viewport.width / 2.0f;
    const float halfHeight = fit.viewport.height / 2.0f;
    // Measures from the viewport's centre, so its edges lie at -1 and 1 before the scale ratio.
    // With a viewport 1280 wide at x 0, a mouse at 960 gives (960 - 640) / 640 = 0.5 at equal
    // scales.
    const float nx = (mouse.x - (fit.viewport.x + halfWidth)) / halfWidth * (scale[0] / scale[1]);
    const float ny = (mouse.y - (fit.viewport.y + halfHeight)) / halfHeight;
    const float width = static_cast<float>(size.width);
    const float height = static_cast<float>(size.height);
    // Maps the centred values back to pixels from the top left: 0.5 on an image 320 wide gives 80
    // + 160 = 240. When the horizontal scale is the larger, the result can lie beyond the image:
    // at 4 to 3 the right edge gives about 373.
    return Float4{nx * width / 2.0f + width / 2.0f, ny * height / 2.0f + height / 2.0f, 0.0f, 0.0f};
}

// The matrices of the frame's first perspective projection; false when it has none.
bool firstPerspective(const Workload& workload, Matrix4& view, Matrix4& projection) {
    // Both bounds are needed: the count says how many entries are in use, and the vector's size
    // keeps the index within its storage.
    for (uint32_t f = 0; f < workload.pairCount && f < workload.framebufferPairs.size(); ++f) {
        const FramebufferPair& pair = workload.framebufferPairs[f];
        for (uint32_t c = 0; c < pair.projectionCount && c < pair.projections.size(); ++c) {
            if (pair.projections[c].type != Projection::Perspective) continue;
            const uint32_t transform = pair.projections[c].transformIndex;
            // An index without matrices ends the search with no view; later perspective
            // projections are not tried.
            if (transform >= workload.viewMatrices.size() || transform >= workload.projMatrices.size()) return false;
            view = workload.viewMatrices[transform];
            projection = workload.projMatrices[transform];
            return true;
        }
    }
    return false;
}

} // namespace

// The workload is consulted only while the free camera is off, so a flying camera gives a view
// even without one.
std::optional<GizmoView> GameEditor::gizmoView(const GameEditorContext& context, const Inspector& inspector) const {
    GizmoView view;
    if (debugger.camera.enabled) {
        view.view = debugger.camera.viewMatrix;
        view.projection = debugger.camera.projMatrix;
    } else if (context.workload == nullptr || !firstPerspective(*context.workload, view.view, view.projection)) {
        return std::nullopt;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    view.size = display;
    if (context.vi != nullptr) {
        float scale[2] = {1.0f, 1.0f};
        const VIOutputPass::Fit fit = imageFit(context, inspector, *context.vi, scale);
        // An empty fit, like a missing video interface, leaves the view covering the whole
        // display.
        if (!fit.empty()) {
            view.origin = ImVec2(fit.viewport.x, fit.viewport.y);
            view.size = ImVec2(fit.viewport.width, fit.viewport.height);
        }
    }
    return view;
}

bool GameEditor::drawOverGame(const GameEditorContext& context, const Inspector& inspector) {
    const ImGuiIO& io = ImGui::GetIO();
    if (debugger.camera.enabled) {
        // SDL's modifier state tells the left Ctrl and Alt keys from the right ones, and only the
        // left ones count here.
        const SDL_Keymod modifiers = SDL_GetModState();
        DebuggerCamera::Controls controls;
        controls.middleButton = io.MouseDown[ImGuiMouseButton_Middle];
        controls.leftCtrl = (modifiers & KMOD_LCTRL) != 0;
        controls.leftAlt = (modifiers & KMOD_LALT) != 0;
        controls.imguiWantsMouse = io.WantCaptureMouse;
        const DebuggerCamera::Cursor current{static_cast<int32_t>(io.MousePos.x), static_cast<int32_t>(io.MousePos.y),
                                             0, 0};
        const DebuggerCamera::Cursor window{static_cast<int32_t>(io.DisplaySize.x),
                                            static_cast<int32_t>(io.DisplaySize.y), 0, 0};
        DebuggerCamera::updateFromCursor(lastCursor_, debugger.camera, current, window, controls);
    }
    // Comes after the camera update, so the camera can still be flown when there is no workload to
    // pick from.
    if (context.workload == nullptr) return false;
    // The order matters: the cursor is computed, and the video interface dereferenced, only for a
    // right click that ImGui does not want and with that pointer present.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && !io.WantCaptureMouse && context.vi != nullptr &&
        debugger.pickDrawCalls(*context.workload, imageCursor(context, inspector, *context.vi))) {
        ImGui::OpenPopup(Debugger::drawCallPopupId);
    }
    // Called in each frame with a workload, not just after a click, because an ImGui popup must be
    // submitted again for as long as it is open.
    return debugger.drawCallPopup(*context.workload);
}

} // namespace Lumara
