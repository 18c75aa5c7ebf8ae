// X11 windows: the id of an SDL window, and an Xlib connection of its own for reaching a window that
// another part of the program made (the host's SDL window): its client size, for swap chains that
// present to it.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace zanth::platform {

// The X11 window id of an SDL window; 0, with SDL's error text set, when the window is not on X11.
std::uint64_t x11WindowOf(SDL_Window* window);

// Waits until the X server has handled every request made on SDL's connection so far, so that the
// events they cause are queued for SDL's next look at its events. Nothing for a window not on X11.
void syncX11Connection(SDL_Window* window);

class X11Connection {
public:
    // Opens the display the environment names; see isOpen.
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    // The Xlib Display, for the graphics interface's surface.
    void* display() const { return display_; }

    // The window's client size; 0 x 0 while it is not viewable (minimised or hidden), as a
    // minimised window has no client area. False when the window does not exist (an X error).
    bool clientSize(std::uint64_t window, std::uint32_t& width, std::uint32_t& height) const;

private:
    void* display_ = nullptr;
};

} // namespace zanth::platform
