// The renderer's native window: the host's window it attaches to, or an SDL window of its own. It
// switches between windowed and borderless fullscreen, finds the refresh rate of the display the
// window is on, tells whether the window moved, and offers the window's SDL events to a listener.
// (The window-message hook of other platforms has no counterpart here: input arrives through SDL.)
#pragma once

#include "ferrin/render_window.h"

#include <atomic>
#include <cstdint>

union SDL_Event;
struct SDL_Window;

namespace Lumara {

class ApplicationWindow {
public:
    // Implemented by the renderer application.
    class Listener {
    public:
        virtual ~Listener() = default;
        // Whether the window's input goes to the listener at all.
        virtual bool usesWindowMessageFilter() = 0;
        // True when the listener consumed the event, which is then dropped.
        virtual bool sdlEventFilter(SDL_Event* event) = 0;
    };

    ApplicationWindow() = default;
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    // Attaches to an existing window; a host whose window is SDL's first window (id 1) gets the SDL
    // event path. threadId names the thread of the window's events.
    void setup(ferrin::RenderWindow window, Listener* listener, std::uint64_t threadId);
    // Creates an SDL window of 1280 x 720 centred on the primary display and attaches to it. False
    // (after a line on standard error) when it cannot be made or is not an X11 window.
    bool create(const char* title, Listener* listener);
    // Borderless fullscreen on the window's display, or back to the window it was (maximised when it
    // was maximised).
    void setFullScreen(bool fullscreen);
    void makeResizable();
    // Reads the refresh rate of the window's display; on failure the old rate stays.
    void detectRefreshRate();
    // Hz; 0 until detected, and where the display does not report one. The present thread detects
    // it while the game editor reads it.
    std::uint32_t getRefreshRate() const { return refreshRate_.load(std::memory_order_relaxed); }
    // True when the window's top-left corner changed since the last call; the first call after
    // attaching reports a move.
    bool detectWindowMoved();
    // Installs the SDL event filter once the listener wants input and an SDL window is known; the
    // filter that was there before still sees what the listener did not consume.
    void installEventFilter();

    ferrin::RenderWindow window() const { return window_; }
    SDL_Window* sdlWindow() const { return sdlWindow_; }
    bool isFullScreen() const { return fullscreen_; }

private:
    static int eventFilter(void* userdata, SDL_Event* event);

    ferrin::RenderWindow window_;
    Listener* listener_ = nullptr;
    std::atomic<std::uint32_t> refreshRate_{0};
    bool fullscreen_ = false;
    bool wasMaximized_ = false;
    struct {
        int x = 0, y = 0, w = 0, h = 0;
    } saved_; // the window's place before full screen
    std::int32_t lastX_ = 0x7FFFFFFF;
    std::int32_t lastY_ = 0x7FFFFFFF;
    SDL_Window* sdlWindow_ = nullptr;
    bool ownsSdlWindow_ = false;
    int (*previousFilter_)(void*, SDL_Event*) = nullptr;
    void* previousFilterUserdata_ = nullptr;
    bool filterInstalled_ = false;
};

// A display's rate as the renderer counts it: doubled when interlaced (fields to frames), and a rate
// ending in 9 raised by 1 (59 is 60, 119 is 120).
std::uint32_t displayRefreshRate(std::uint32_t reportedHz, bool interlaced);

struct WindowRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The 1280 x 720 client rectangle centred on a screen of the given size (halves truncated toward 0).
WindowRect centredWindowRect(std::int32_t screenWidth, std::int32_t screenHeight);

} // namespace Lumara
