#include "app/game_window.h"

#include "gfx/graphics_options.h"
#include "host/launch_options.h"
#include "input/devices.h"
#include "platform/display.h"
#include "platform/x11_window.h"
#include "runtime/audio_output.h"
#include "ui/menu_services.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zanth {

namespace {

// "[zanth] <call> failed: <SDL's text>" and the status.
[[noreturn]] void fail(const char* call, int status) {
    std::fprintf(stderr, "[zanth] %s failed: %s\n", call, SDL_GetError());
    std::fflush(stderr);
    std::exit(status);
}

// Tries of SDL's video start while the display that DISPLAY names does not open.
constexpr int display_attempts = 5;

// The renderer presents to X11 windows only: without an X display the run cannot show anything. When
// SDL cannot open the display that DISPLAY names (a server that is gone, or that did not answer in
// time on a loaded machine) it starts anyway, on its "offscreen" driver: the line names both.
[[noreturn]] void no_display() {
    const char* display = std::getenv("DISPLAY");
    const char* driver = SDL_GetCurrentVideoDriver();
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "[zanth] no display: DISPLAY is not set; run it in a desktop session or under xvfb-run\n");
    } else {
        std::fprintf(stderr,
                     "[zanth] no display: the X display \"%s\" could not be opened in %d tries (SDL took its "
                     "\"%s\" video driver); run it in a desktop session or under xvfb-run\n",
                     display, display_attempts, driver != nullptr ? driver : "no");
    }
    std::fflush(stderr);
    std::exit(1);
}

bool on_x11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

} // namespace

GameWindow& game_window() {
    static GameWindow window;
    return window;
}

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void* init_platform() {
    const char* display = std::getenv("DISPLAY");
    const bool named = display != nullptr && *display != '\0';
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (!named) no_display();
        fail("SDL_Init", 2);
    }
    // An X server that is up but slow to take a new client (its queue full on a loaded machine) fails
    // the open, and SDL starts on its offscreen driver instead: the open is tried again a few times.
    for (int attempt = 1; named && !on_x11() && attempt < display_attempts; ++attempt) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Delay(static_cast<Uint32>(200 * attempt));
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail("SDL_InitSubSystem", 2);
    }
    input::init_controllers();
    audio::init();
    return nullptr;
}

void create_window(drovik::WindowHandle& out, void*) {
    if (!on_x11()) no_display();
    const LaunchOptions& options = launch_options();
    int width = gfxopts::window_width;
    int height = gfxopts::window_height;
    // A size the player set is taken as it is; the default one is scaled to the display and fitted to it.
    if (gfxopts::window_auto && !options.hidden) platform::default_window_size(width, height);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* window =
        SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window == nullptr) fail("SDL_CreateWindow", 3);
    if (options.verbose) {
        std::printf("[zanth] window %dx%d (%s, display scaling %.2f)\n", width, height,
                    gfxopts::window_auto ? "default size" : "set size",
                    static_cast<double>(platform::display_scale()));
    }
    ui::set_window(window);
    GameWindow& state = game_window();
    state.window = window;
    state.created_ns = now_ns();
    state.native = reinterpret_cast<void*>(static_cast<std::uintptr_t>(platform::x11WindowOf(window)));
    if (state.native == nullptr) fail("SDL_GetWindowWMInfo", 4);
    out = {state.native, static_cast<std::uint32_t>(SDL_ThreadID())};
}

} // namespace zanth
