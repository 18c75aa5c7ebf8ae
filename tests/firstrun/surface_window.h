// Test helper: a first-run window whose renderer draws into a memory surface, so pages
// can be drawn, run and inspected pixel by pixel without a display.
#pragma once

#include "firstrun/page_draw.h"
#include "firstrun/ui_window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace zanth::test {

class SurfaceWindow {
public:
    SurfaceWindow() {
        // The page loop reads SDL's event queue; it needs no video driver.
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, ui::layout_width, ui::layout_height, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        window.renderer = SDL_CreateSoftwareRenderer(surface_);
    }
    ~SurfaceWindow() {
        window.close();
        SDL_FreeSurface(surface_);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    SurfaceWindow(const SurfaceWindow&) = delete;
    SurfaceWindow& operator=(const SurfaceWindow&) = delete;

    bool ready() const { return window.renderer != nullptr; }

    ui::Colour pixel(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
        uint32_t value = reinterpret_cast<const uint32_t*>(row)[x];
        return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                static_cast<uint8_t>(value)};
    }

    ui::Window window;

private:
    SDL_Surface* surface_ = nullptr;
};

inline bool same_colour(ui::Colour a, ui::Colour b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

} // namespace zanth::test
