// The open menu's input on the present thread: the queued events go, in order, first to the keyboard
// and controller navigation and then to the context, mouse positions scaled from window points (what
// SDL reports) to framebuffer pixels (what the context lays out in).
#include "ui/binding_capture.h"
#include "ui/menu_host.h"
#include "ui/menu_navigation.h"
#include "ui/menu_state.h"
#include "ui/sdl_to_doc_input.h"

#include "ui/doc/element.h"

#include <cstdio>
#include <cstdlib>

namespace zanth::ui {

namespace {

void print_mouse_diagnostic(MenuHost& host, const SDL_MouseButtonEvent& button, const WindowScale& scale) {
    const doc::Element* hover = host.context->hover_element();
    const doc::Element* under = host.context->element_at_point(
        {static_cast<float>(button.x) * scale.x(), static_cast<float>(button.y) * scale.y()});
    const doc::Size2i size = host.context->dimensions();
    std::printf(
        "[zanth-ui] mouse down at %d,%d (scale %.2f,%.2f, context %dx%d, sdl window %dx%d, pixels %dx%d): "
        "hover=%s#%s, at-point=%s#%s\n",
        button.x, button.y, static_cast<double>(scale.x()), static_cast<double>(scale.y()), size.width,
        size.height, scale.points_width, scale.points_height, scale.pixels_width, scale.pixels_height,
        hover != nullptr ? hover->tag().c_str() : "(none)", hover != nullptr ? hover->id().c_str() : "",
        under != nullptr ? under->tag().c_str() : "(none)", under != nullptr ? under->id().c_str() : "");
    std::fflush(stdout);
}

} // namespace

WindowScale window_scale(SDL_Window* window) {
    WindowScale scale;
    if (window != nullptr) {
        SDL_GetWindowSize(window, &scale.points_width, &scale.points_height);
        SDL_GetWindowSizeInPixels(window, &scale.pixels_width, &scale.pixels_height);
    }
    // A point size of 0 would divide by zero: such a window is taken as unscaled.
    if (scale.points_width <= 0) scale.points_width = scale.pixels_width = 1;
    if (scale.points_height <= 0) scale.points_height = scale.pixels_height = 1;
    return scale;
}

void dispatch_menu_events(MenuHost& host, const std::vector<SDL_Event>& events, const WindowScale& scale) {
    const bool debug = std::getenv("ZANTH_MENU_DEBUG") != nullptr;
    for (SDL_Event event : events) {
        if (capture_event(event) || route_nav_event(host, event, steady_now_ns())) continue;
        if (event.type == SDL_MOUSEMOTION) {
            event.motion.x = static_cast<Sint32>(static_cast<float>(event.motion.x) * scale.x());
            event.motion.y = static_cast<Sint32>(static_cast<float>(event.motion.y) * scale.y());
        }
        zanthui::input_event_to_rml(*host.context, event);
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT)
            set_range_from_click(host, static_cast<float>(event.button.x) * scale.x());
        if (event.type == SDL_MOUSEBUTTONDOWN && debug) print_mouse_diagnostic(host, event.button, scale);
    }
}

} // namespace zanth::ui
