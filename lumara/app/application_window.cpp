/*
 * Keeps a native window together with the SDL window behind it, which the methods that change or
 * query the window work on. create makes an SDL window and hands its X11 id to setup; called with
 * a host's window, setup looks the SDL window up by that id. Without an SDL window those methods
 * do nothing or report failure. installEventFilter has to come after setup, since it needs both
 * the listener and the SDL window.
 */
#include "lumara/app/application_window.h"

#include "platform/x11_window.h"

#include <SDL.h>

#include <cstdio>

namespace Lumara {

namespace {

constexpr std::int32_t ownWidth = 1280;
constexpr std::int32_t ownHeight = 720;

// SDL numbers its windows from 1; a host may have closed earlier ones (the first-run window).
constexpr std::uint32_t windowIdsSearched = 64;

// SDL_GetWindowFromID gives null for an id that is no longer in use, so gaps are skipped instead
// of ending the search.
SDL_Window* sdlWindowOf(std::uint64_t native) {
    for (std::uint32_t id = 1; id <= windowIdsSearched; ++id) {
        SDL_Window* candidate = SDL_GetWindowFromID(id);
        if (candidate != nullptr && zanth::platform::x11WindowOf(candidate) == native) return candidate;
    }
    return nullptr;
}

} // namespace

std::uint32_t displayRefreshRate(std::uint32_t reportedHz, bool interlaced) {
    std::uint32_t rate = interlaced ? reportedHz * 2 : reportedHz;
    // Doubling comes first and gives an even number, so only a rate that is not interlaced can be
    // raised; 0 stays 0.
    if (rate % 10 == 9) ++rate;
    return rate;
}

// A 1920 x 1080 screen gives left 320, top 180, right 1600, bottom 900. On a smaller screen the
// corner goes negative: a width of 1024 gives left -128.
WindowRect centredWindowRect(std::int32_t screenWidth, std::int32_t screenHeight) {
    const std::int32_t left = (screenWidth - ownWidth) / 2;
    const std::int32_t top = (screenHeight - ownHeight) / 2;
    return {left, top, left + ownWidth, top + ownHeight};
}

ApplicationWindow::~ApplicationWindow() {
    // SDL must not call a filter whose window is gone.
    if (filterInstalled_) SDL_SetEventFilter(previousFilter_, previousFilterUserdata_);
    // A window that setup found belongs to the host and is left open.
    if (ownsSdlWindow_) SDL_DestroyWindow(sdlWindow_);
}

void ApplicationWindow::setup(ferrin::RenderWindow window, Listener* listener, std::uint64_t) {
    listener_ = listener;
    window_ = window;
    // Full screen and the display's rate go through SDL whatever the mode; only the input filter is
    // the developer's (installEventFilter).
    if (!sdlWindow_ && SDL_WasInit(SDL_INIT_VIDEO)) sdlWindow_ = sdlWindowOf(window.window);
}

bool ApplicationWindow::create(const char* title, Listener* listener) {
    SDL_Rect screen{0, 0, ownWidth, ownHeight};
    if (SDL_GetDisplayBounds(0, &screen) != 0) std::fprintf(stderr, "SDL_GetDisplayBounds failed: %s\n", SDL_GetError());
    const WindowRect rect = centredWindowRect(screen.w, screen.h);
    SDL_Window* window = SDL_CreateWindow(title, screen.x + rect.left, screen.y + rect.top, rect.right - rect.left,
                                          rect.bottom - rect.top, SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return false;
    }
    const std::uint64_t id = zanth::platform::x11WindowOf(window);
    if (id == 0) {
        std::fprintf(stderr, "SDL_GetWindowWMInfo failed: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        return false;
    }
    // Set before setup runs, which then keeps this window and does not search for it.
    sdlWindow_ = window;
    ownsSdlWindow_ = true;
    setup({id}, listener, SDL_ThreadID());
    return true;
}

void ApplicationWindow::setFullScreen(bool fullscreen) {
    if (fullscreen == fullscreen_ || !sdlWindow_) return;
    if (fullscreen) {
        // The state and place are read before the switch, while the window still has its windowed
        // size.
        wasMaximized_ = (SDL_GetWindowFlags(sdlWindow_) & SDL_WINDOW_MAXIMIZED) != 0;
        SDL_GetWindowPosition(sdlWindow_, &saved_.x, &saved_.y);
        SDL_GetWindowSize(sdlWindow_, &saved_.w, &saved_.h);
        if (SDL_SetWindowFullscreen(sdlWindow_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            std::fprintf(stderr, "SDL_SetWindowFullscreen failed: %s\n", SDL_GetError());
            return;
        }
    } else {
        if (SDL_SetWindowFullscreen(sdlWindow_, 0) != 0) {
            std::fprintf(stderr, "SDL_SetWindowFullscreen failed: %s\n", SDL_GetError());
            return;
        }
        if (wasMaximized_) {
            SDL_MaximizeWindow(sdlWindow_);
        } else {
            // Without a window manager nothing else brings the window back to where it was.
            SDL_SetWindowSize(sdlWindow_, saved_.w, saved_.h);
            SDL_SetWindowPosition(sdlWindow_, saved_.x, saved_.y);
            SDL_RestoreWindow(sdlWindow_);
        }
    }
    // Reached only after a successful switch, so a failed one can be tried again with the same
    // argument.
    fullscreen_ = fullscreen;
}

void ApplicationWindow::makeResizable() {
    if (sdlWindow_) SDL_SetWindowResizable(sdlWindow_, SDL_TRUE);
}

void ApplicationWindow::detectRefreshRate() {
    const int display = sdlWindow_ ? SDL_GetWindowDisplayIndex(sdlWindow_) : -1;
    if (display < 0) {
        std::fputs("GetMonitorInfo failed.\n", stderr);
        return;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        std::fputs("EnumDisplaySettings failed.\n", stderr);
        return;
    }
    // SDL does not say whether a mode is interlaced.
    refreshRate_ = displayRefreshRate(static_cast<std::uint32_t>(mode.refresh_rate), false);
}

bool ApplicationWindow::detectWindowMoved() {
    if (!sdlWindow_) return false;
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(sdlWindow_, &x, &y);
    if (x == lastX_ && y == lastY_) return false;
    lastX_ = x;
    lastY_ = y;
    return true;
}

void ApplicationWindow::installEventFilter() {
    // filterInstalled_ keeps a second call from saving eventFilter as its own predecessor, which
    // would make it call itself without end.
    if (!listener_ || !listener_->usesWindowMessageFilter() || filterInstalled_ || !sdlWindow_) return;
    if (!SDL_GetEventFilter(&previousFilter_, &previousFilterUserdata_)) {
        // No filter was set before, so the destructor's restore leaves none and eventFilter has
        // nothing to pass events on to.
        previousFilter_ = nullptr;
        previousFilterUserdata_ = nullptr;
    }
    SDL_SetEventFilter(eventFilter, this);
    filterInstalled_ = true;
}

int ApplicationWindow::eventFilter(void* userdata, SDL_Event* event) {
    auto* window = static_cast<ApplicationWindow*>(userdata);
    // SDL drops an event when its filter returns 0 and queues it on 1; an earlier filter's answer
    // stands for events the listener leaves.
    if (window->listener_->sdlEventFilter(event)) return 0;
    if (window->previousFilter_) return window->previousFilter_(window->previousFilterUserdata_, event);
    return 1;
}

} // namespace Lumara
