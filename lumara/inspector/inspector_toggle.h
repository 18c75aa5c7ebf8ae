// Opening and closing the inspector (the F1 developer shortcut): what the application lends to it and
// the toggle itself, run on the thread that pumps the window's events.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_swap_chain.h"
#include "lumara/app/user_paths.h"
#include "lumara/frame/present_queue.h"

#include <cstdint>

struct SDL_Window;

namespace Lumara {

struct InspectorOpening {
    bool developerMode = false;
    PresentQueue* presentQueue = nullptr;
    ferrin::RenderDevice* device = nullptr;
    ferrin::RenderSwapChain* swapChain = nullptr;
    std::uint32_t graphicsAPI = 1; // as the application runs it
    SDL_Window* sdlWindow = nullptr;
    const UserPaths* userPaths = nullptr; // none, or no folder: ImGui keeps its default settings-file name
    bool* inspectorOpened = nullptr;  // set each time an inspector is made
};

// Without developer mode prints that the inspector is not available; otherwise, under the present
// queue's inspector lock, makes an inspector when none is open and destroys the open one otherwise.
void toggleInspector(const InspectorOpening& opening);

} // namespace Lumara
