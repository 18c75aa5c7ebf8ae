// The window-input filter of developer mode: events go to the open inspector first, and the F1 to F4
// key-downs run the developer shortcuts. Runs on the thread that pumps the window's events, for every
// event pushed into SDL's queue.
#pragma once

#include "lumara/frame/present_queue.h"

#include <cstdint>
#include <functional>

union SDL_Event;

namespace Lumara {

struct InspectorEventFilter {
    bool developerMode = false;
    PresentQueue* presentQueue = nullptr;
    bool rendererReady = false; // the renderer state exists
    bool fileDialogOpen = false;
    std::function<void(std::uint32_t)> developerShortcut; // 0 to 3 for F1 to F4
};

// True when the event is taken (dropped from SDL's queue): the inspector consumed it, or it was a key
// down of F1 to F4, which runs the shortcut. While a file dialog is open the inspector is not fed.
bool filterWindowEvent(const InspectorEventFilter& filter, const SDL_Event& event);

} // namespace Lumara
