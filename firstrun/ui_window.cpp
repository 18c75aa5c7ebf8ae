/*
 * Opens and closes the SDL window and works out the scales between window coordinates, layout
 * units and output pixels. open builds its parts in order: video, window, renderer, script. If a
 * step fails once video has started, it calls close, which copes with a half-built state. close
 * also puts the page and script fields back to their starting values, so the same object can be
 * opened again.
 */
#include "firstrun/ui_window.h"

#include "firstrun/ui_script.h"
#include "platform/display.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <string_view>

namespace zanth::ui {

namespace {

// SDL falls back to these drivers when there is no display at all; a window on them is
// one the player can never see, so a shown window refuses them and the caller uses the
// console instead. A hidden window only ever runs under a script, so it may use them.
bool headless_driver(const char* driver) {
    // A string_view must not be built from a null pointer, so no driver is treated as an empty
    // name.
    std::string_view name = driver != nullptr ? driver : "";
    return name == "offscreen" || name == "dummy";
}

} // namespace

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Window::~Window() {
    close();
}

bool Window::open(bool hidden, std::string& error) {
    if (is_open()) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL_Init failed: ") + SDL_GetError();
        return false;
    }
    video_started_ = true;
    if (!hidden && headless_driver(SDL_GetCurrentVideoDriver())) {
        // The message is built before close, since shutting video down leaves no current driver
        // name to read.
        error = std::string("no display: SDL's video driver is \"") + SDL_GetCurrentVideoDriver() + "\"";
        close();
        return false;
    }

    bool script = scripted();
    int width = layout_width;
    int height = layout_height;
    // Hidden and scripted windows keep the layout size instead of taking one from the platform.
    if (!hidden && !script) platform::default_window_size(width, height);

    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window = SDL_CreateWindow("Orlavel (N64 vexil)", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, flags);
    if (window == nullptr) {
        error = std::string("SDL_CreateWindow failed: ") + SDL_GetError();
        close();
        return false;
    }
    int real_width = 0;
    int real_height = 0;
    SDL_GetWindowSize(window, &real_width, &real_height);
    // The window may not get the size asked for: at 1290 wide, in_scale is 860 / 1290, about 0.67.
    in_scale = real_width > 0 ? static_cast<double>(layout_width) / real_width : 1.0;

    const char* software = std::getenv("ZANTH_UI_SOFTWARE");
    if (!hidden && !script && software == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    // Software is the fallback when acceleration fails, and the first choice for hidden or
    // scripted windows or when ZANTH_UI_SOFTWARE is set.
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        error = std::string("SDL_CreateRenderer failed: ") + SDL_GetError();
        close();
        return false;
    }
    int out_width = 0;
    int out_height = 0;
    SDL_GetRendererOutputSize(renderer, &out_width, &out_height);
    // On a high-DPI screen the output can have more pixels than the window has units: 1720 pixels
    // give a scale of 2.
    out_scale = out_width > 0 ? static_cast<double>(out_width) / layout_width : 1.0;

    load_script(*this);
    return true;
}

void Window::close() {
    // The renderer goes before the window it draws to.
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started_ = false;
    out_scale = 1.0;
    in_scale = 1.0;
    hit_areas.clear();
    hover = -1;
    pressed = -1;
    focus = 0;
    shown_page.clear();
    page_started = 0.0;
    queue.clear();
    scripted_flag = false;
    next_action_at = 0.0;
    retry_deadline = 0.0;
    picked_path.clear();
    pick_pending = false;
    last_activity = 0.0;
}

bool Window::take_scripted_pick(std::string& path) {
    // path is left as it was when nothing is pending. A second "pick" before this call replaces
    // the first.
    if (!pick_pending) return false;
    path = picked_path;
    pick_pending = false;
    return true;
}

} // namespace zanth::ui
