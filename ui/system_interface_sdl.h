// The document engine's system interface on SDL: the performance counter as its clock, SDL's system
// cursors for the hovered element's cursor name, and SDL's clipboard.
#pragma once

#include "ui/doc/system_interface.h"

#include <SDL.h>

#include <array>

namespace zanth::ui {

class SystemInterface_SDL : public doc::SystemInterface {
public:
    SystemInterface_SDL();
    ~SystemInterface_SDL() override;
    SystemInterface_SDL(const SystemInterface_SDL&) = delete;
    SystemInterface_SDL& operator=(const SystemInterface_SDL&) = delete;

    void SetWindow(SDL_Window* window) { window_ = window; }
    SDL_Window* window() const { return window_; }

    // Seconds since the first call of any instance.
    double elapsed_time() override;
    // "" or "arrow", "move", "pointer", "resize", "cross", "text", "unavailable", and any name
    // beginning "rmlui-scroll" (the move cursor); other names leave the cursor as it is.
    void set_mouse_cursor(const std::string& name) override;
    void set_clipboard_text(const std::string& text) override;
    std::string clipboard_text() override;

    enum Cursor {
        cursor_default,
        cursor_move,
        cursor_pointer,
        cursor_resize,
        cursor_cross,
        cursor_text,
        cursor_unavailable,
        cursor_count
    };
    // The cursor a name selects; cursor_count for a name that selects none.
    static Cursor cursor_for(const std::string& name);

private:
    SDL_Window* window_ = nullptr;
    std::array<SDL_Cursor*, cursor_count> cursors_{};
};

} // namespace zanth::ui
