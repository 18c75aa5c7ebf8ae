// The first-run window: an SDL window with a 2D renderer and everything the page loop, the
// page drawing and the window scripts keep between frames and between pages.
#pragma once

#include "firstrun/ui_page.h"

#include <deque>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace zanth::ui {

// All layout happens in a space this many units wide; the window's logical size is 860 x 600.
inline constexpr int layout_width = 860;
inline constexpr int layout_height = 600;

// A button as last drawn, in layout units.
struct HitArea {
    Button button;
    double x = 0, y = 0, w = 0, h = 0;
};

struct ScriptAction {
    std::string key;
    std::string value;
};

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Opens the window (true at once when it is open already). False with the reason in
    // `error`, leaving nothing allocated.
    bool open(bool hidden, std::string& error);
    void close();
    bool is_open() const { return renderer != nullptr; }

    // Hands out the path of the last "pick" action once; false when there is none pending.
    bool take_scripted_pick(std::string& path);

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    double out_scale = 1.0; // renderer output pixels per layout unit
    double in_scale = 1.0;  // layout units per window coordinate (mouse events)
    std::vector<HitArea> hit_areas;
    int hover = -1;
    int pressed = -1;
    int focus = 0; // index into the shown page's buttons
    std::string shown_page;
    double page_started = 0.0;

    // Script state: read once when the window opens and consumed across its pages.
    std::deque<ScriptAction> queue;
    bool scripted_flag = false;
    double next_action_at = 0.0;
    double retry_deadline = 0.0;
    std::string picked_path;
    bool pick_pending = false;
    double last_activity = 0.0;
    double idle_limit = 20.0; // seconds; read when a page starts

private:
    bool video_started_ = false;
};

// Monotonic time in seconds.
double now_seconds();

} // namespace zanth::ui
