#include "platform/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <mutex>

namespace zanth::platform {

namespace {

// Xlib's error handler belongs to the whole process, and its default ends the program: a query on a
// window that is gone swaps in one that only notes the error, and puts the previous one back.
std::mutex errorHandlerMutex;
bool errorSeen = false;

int noteError(Display*, XErrorEvent*) {
    errorSeen = true;
    return 0;
}

} // namespace

std::uint64_t x11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info)) return 0;
    if (info.subsystem != SDL_SYSWM_X11) {
        SDL_SetError("the window is not an X11 window");
        return 0;
    }
    return info.info.x11.window;
}

void syncX11Connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSync(info.info.x11.display, False);
}

X11Connection::X11Connection() : display_(XOpenDisplay(nullptr)) {}

X11Connection::~X11Connection() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool X11Connection::clientSize(std::uint64_t window, std::uint32_t& width, std::uint32_t& height) const {
    width = 0;
    height = 0;
    if (!display_ || window == 0) return false;
    auto* display = static_cast<Display*>(display_);
    XWindowAttributes attributes{};
    std::lock_guard lock(errorHandlerMutex);
    XSync(display, False);
    errorSeen = false;
    const auto previous = XSetErrorHandler(noteError);
    const Status status = XGetWindowAttributes(display, static_cast<Window>(window), &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (status == 0 || errorSeen) return false;
    if (attributes.map_state != IsViewable) return true;
    width = static_cast<std::uint32_t>(attributes.width);
    height = static_cast<std::uint32_t>(attributes.height);
    return true;
}

} // namespace zanth::platform
