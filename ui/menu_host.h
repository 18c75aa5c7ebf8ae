// The menu host: the document engine, its one context "zanth-ui", the settings and hint documents and
// the render interface, brought up by the renderer's init hook (on the thread that sets the renderer
// up), driven once per presented frame by the draw hook (on the present thread) and torn down by the
// deinit hook after the present thread stopped. One host exists at a time.
#pragma once

#include "ferrin/render_forward.h"
#include "ui/doc/context.h"
#include "ui/doc/document.h"
#include "ui/doc/engine.h"
#include "ui/rml_render_interface_lumara.h"
#include "ui/system_interface_sdl.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zanth::ui {

struct MenuHost {
    std::unique_ptr<SystemInterface_SDL> system_interface;
    zanthui::RmlRenderInterface_Lumara render_interface;
    std::unique_ptr<doc::Engine> engine;
    doc::Context* context = nullptr;
    doc::Document* settings_doc = nullptr;
    doc::Document* hint_doc = nullptr;
    doc::Document* notice_doc = nullptr;
    bool last_open = false;
    std::int64_t hint_start_ns = 0;
    std::int64_t hint_end_ns = 0; // 0: no hint, or the menu was opened
    bool frame_drawn = false;     // the hint's time starts at the first draw
    std::int32_t last_width = 0;
    std::int32_t last_height = 0;
    std::int32_t held_nav_key = 0; // SDL key code held through a controller button; 0 none
    std::int64_t next_repeat_ns = 0;
};

// Null before the init hook and after the deinit hook.
MenuHost* menu_host();

// The data models' handles, which the draw hook marks dirty when the menu opens.
std::vector<doc::ModelHandle>& model_handles();

void render_hook_init(ferrin::RenderInterface* renderInterface, ferrin::RenderDevice* device);
void render_hook_draw(ferrin::RenderCommandList* commandList, ferrin::RenderFramebuffer* framebuffer);
void render_hook_deinit();

// The settings document's tab set "config_tabset" shows tab `index` and its tab button takes the focus
// (not shown as keyboard focus); an index it lacks is ignored.
void select_tab(doc::Document& settings, int index);

// The window's size in points and pixels, each at least 1.
struct WindowScale {
    int points_width = 1;
    int points_height = 1;
    int pixels_width = 1;
    int pixels_height = 1;
    float x() const { return static_cast<float>(pixels_width) / static_cast<float>(points_width); }
    float y() const { return static_cast<float>(pixels_height) / static_cast<float>(points_height); }
};
WindowScale window_scale(SDL_Window* window);

// Hands the queued events to the open menu's context, mouse positions scaled from window points to
// framebuffer pixels.
void dispatch_menu_events(MenuHost& host, const std::vector<SDL_Event>& events, const WindowScale& scale);

// Clicks the settings document's element of that id at its centre, through SDL's event queue.
void resolve_click_request(MenuHost& host, const std::string& id, const WindowScale& scale);

} // namespace zanth::ui
