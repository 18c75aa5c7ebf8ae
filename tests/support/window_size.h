// Waiting for an SDL window to take a size the X server gives it, for tests that switch a window to
// full screen and back.
#pragma once

#include "platform/x11_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>

namespace zanth::test {

// Lets SDL take every event its earlier requests on the window caused, before the next change. With no
// window manager nothing answers a full-screen request with a new size, so the size SDL records for the
// window itself stands; a configure event of an earlier request taken after the change would undo it.
inline void settle_window(SDL_Window* window) {
    zanth::platform::syncX11Connection(window);
    SDL_PumpEvents();
}

// Whether the window reaches the size, as SDL has it once it took the X server's news; a failure names
// the size it stayed at. The limit only keeps a size that never comes from hanging the suite.
inline bool window_reaches_size(SDL_Window* window, int width, int height) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int w = 0;
    int h = 0;
    while (std::chrono::steady_clock::now() < limit) {
        SDL_PumpEvents();
        SDL_GetWindowSize(window, &w, &h);
        if (w == width && h == height) return true;
        SDL_Delay(20);
    }
    ADD_FAILURE() << "the window stayed " << w << "x" << h << ", not " << width << "x" << height;
    return false;
}

} // namespace zanth::test
