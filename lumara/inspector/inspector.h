// The renderer's developer window host: it owns the ImGui and plot contexts, the SDL2 input back end
// and the render back end, begins and ends each inspector frame and draws it over the game on the
// present thread. The present queue owns it while it is open (see inspector_toggle.h).
//
// Lock order: the present queue's inspector lock first (held by every caller), then this object's
// mutex, held from newFrame to endFrame and during draw. ImGui's and the plot layer's contexts are
// process-wide; that lock is what keeps their users apart.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_swap_chain.h"
#include "lumara/frame/present_queue.h"
#include "lumara/inspector/gizmo_context.h"
#include "lumara/inspector/inspector_render_backend.h"
#include "lumara/inspector/plot.h"

#include <SDL_events.h>
#include <imgui.h>

#include <array>
#include <bitset>
#include <cfloat>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct ImGuiContext;
struct SDL_Window;

namespace Lumara {

class Inspector final : public PresentQueue::Inspector {
public:
    // The graphics API as the application runs it: 0 Direct3D 12 (not available here), 1 Vulkan; any
    // other value gives an inspector without a render back end. A null window gives one without an
    // input back end.
    Inspector(ferrin::RenderDevice* device, ferrin::RenderSwapChain* swapChain, std::uint32_t graphicsAPI,
              SDL_Window* sdlWindow);
    ~Inspector() override;

    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // Where ImGui keeps its settings. The text lives as long as this inspector's context, which
    // writes the file when it is destroyed.
    void setIniFilename(const std::filesystem::path& path);

    void newFrame();
    void endFrame();
    void draw(ferrin::RenderCommandList* commandList) override;
    // Feeds an SDL event to ImGui; true when ImGui consumed it (the rest of the program must not see
    // it): mouse events while ImGui wants the mouse, key events while it wants the keyboard.
    bool handleSdlEvent(const SDL_Event& event);

    std::uint32_t graphicsAPI() const { return graphicsAPI_; }
    ferrin::RenderDevice* device() const { return device_; }
    ferrin::RenderSwapChain* swapChain() const { return swapChain_; }
    GizmoContext& gizmos() { return gizmos_; }
    bool hasRenderBackend() const { return renderBackend_ != nullptr; }
    bool hasInputBackend() const { return sdlWindow_ != nullptr; }

private:
    // Keeps what the pointer did: its motion and its button events.
    void recordPointer(const SDL_Event& event);
    // Sets the frame's pointer and buttons on ImGui's IO record, after the back end's new frame.
    void takePointer();

    ferrin::RenderDevice* device_ = nullptr;
    ferrin::RenderSwapChain* swapChain_ = nullptr;
    std::uint32_t graphicsAPI_ = 0;
    SDL_Window* sdlWindow_ = nullptr;
    ImGuiContext* context_ = nullptr;
    plot::PlotContext* plotContext_ = nullptr;
    std::unique_ptr<InspectorRenderBackend> renderBackend_;
    GizmoContext gizmos_;
    std::string iniFilename_;
    std::mutex mutex_;
    // Keys that went down since the last frame began, and key-ups held back until a frame has seen
    // their key down. Guarded by the present queue's inspector lock, as ImGui's input is.
    std::bitset<SDL_NUM_SCANCODES> keysDownSinceFrame_;
    std::vector<SDL_Event> heldKeyUps_;
    // The mouse buttons that went down or up since the last frame, in order, each where it did. A
    // frame takes the next of them, but first moves the pointer there in a frame of its own when it
    // was elsewhere: ImGui finds what lies under the pointer a frame before a press can reach it.
    struct ButtonEvent {
        ImVec2 position;
        int button; // ImGui's: 0 left, 1 right, 2 middle
        bool down;
    };
    std::deque<ButtonEvent> buttonEvents_;
    std::array<bool, 3> buttonsDown_{}; // as the last frame had them
    ImVec2 framePointer_{-FLT_MAX, -FLT_MAX};
    // Where the last motion event put the pointer inside the window. The back end asks the window
    // system instead, which on some X servers still answers the place of the last button event.
    std::optional<ImVec2> motionPointer_;
};

} // namespace Lumara
