// The menu host's life: the init hook that brings the engine, fonts and documents up and schedules
// the first-run hint, and the deinit hook that takes them down.
#include "ui/menu_host.h"

#include "platform/utf8.h"
#include "ui/doc/controls.h"
#include "ui/cheats_model.h"
#include "ui/hint_schedule.h"
#include "ui/listener_instancer.h"
#include "ui/menu_state.h"
#include "ui/settings_models.h"

#include <SDL.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>

namespace zanth::ui {

namespace {

// Being set does not make the host usable: its context stays null when create_context fails, which
// the draw hook tests for.
std::unique_ptr<MenuHost> g_host;

struct FontFace {
    const char* path;
    bool fallback;
};
constexpr FontFace font_faces[] = {
    {"fonts/LatoLatin-Regular.ttf", false}, {"fonts/LatoLatin-Italic.ttf", false},
    {"fonts/LatoLatin-Bold.ttf", false},    {"fonts/LatoLatin-BoldItalic.ttf", false},
    {"fonts/NotoEmoji-Regular.ttf", true},  {"fonts/promptfont.ttf", false},
};

// Only lowers the flag. The next drawn frame sees it differ from last_open and hides the document;
// the current frame still runs as open.
void close_menu(doc::Event&) {
    menu_state().menu_open.store(false);
}

// When nothing is scheduled the end stays 0, which start_hint_time reads as no hint. Otherwise
// these times are provisional: the first draw counts them anew.
void schedule_first_run_hint(MenuHost& host) {
    MenuState& state = menu_state();
    const HintSchedule schedule =
        schedule_hint(std::getenv("ZANTH_MENU_HINT"), state.settings_folder, steady_now_ns());
    if (!schedule.scheduled) return;
    host.hint_start_ns = schedule.start_ns;
    host.hint_end_ns = schedule.end_ns;
    state.hint_scheduled.store(true);
    state.shared_hint_start_ns.store(schedule.start_ns);
    state.shared_hint_end_ns.store(schedule.end_ns);
}

} // namespace

MenuHost* menu_host() {
    return g_host.get();
}

std::vector<doc::ModelHandle>& model_handles() {
    static std::vector<doc::ModelHandle> handles;
    return handles;
}

void render_hook_init(ferrin::RenderInterface* renderInterface, ferrin::RenderDevice* device) {
    // A host left from an earlier init goes first: its engine, then its render and system interfaces.
    if (g_host != nullptr) {
        g_host->engine.reset();
        g_host->render_interface.reset();
        g_host.reset();
    }
    g_host = std::make_unique<MenuHost>();
    MenuHost& host = *g_host;
    MenuState& state = menu_state();
    SDL_Window* window = state.game_window.load();
    host.system_interface = std::make_unique<SystemInterface_SDL>();
    host.system_interface->SetWindow(window);
    if (renderInterface != nullptr && device != nullptr) host.render_interface.init(renderInterface, device);
    // Comes before the documents load, since an attribute whose name has no handler yet would get
    // no listener.
    listener_instancer().register_handler("close_menu", &close_menu);

    host.engine = std::make_unique<doc::Engine>(host.system_interface.get());
    host.engine->set_render_interface(host.render_interface.getRmlInterface());
    host.engine->set_listener_instancer(&listener_instancer());

    int width = 1;
    int height = 1;
    // Without a window the context starts at 1x1. The first frame rendered sets the real size,
    // because last_width and last_height start at 0.
    if (window != nullptr) SDL_GetWindowSizeInPixels(window, &width, &height);
    host.context = host.engine->create_context("zanth-ui", {std::max(width, 1), std::max(height, 1)});
    // The host stays in place without a context, and render_hook_draw then returns at once.
    if (host.context == nullptr) return;

    for (const FontFace& face : font_faces) {
        const std::string path = platform::path_to_utf8(state.ui_folder / face.path);
        // A missing font is reported and skipped, and the remaining faces still load.
        if (!host.engine->load_font_face(path, face.fallback)) {
            std::fprintf(stderr, "[zanth-ui] font missing: %s\n", face.path);
        }
    }

    // The documents bind to the models, so these come first.
    build_models(*host.context);
    build_cheats_model(*host.context);

    const std::string settings_path = platform::path_to_utf8(state.ui_folder / "settings.rml");
    host.settings_doc = host.context->load_document_file(settings_path);
    // Not fatal: the hint and notice can still show, and the code that uses settings_doc tests it
    // for null.
    if (host.settings_doc == nullptr)
        std::fprintf(stderr, "[zanth-ui] cannot load %s\n", settings_path.c_str());
    host.hint_doc = host.context->load_document_file(platform::path_to_utf8(state.ui_folder / "hint.rml"));
    host.notice_doc = host.context->load_document_file(platform::path_to_utf8(state.ui_folder / "notice.rml"));
    schedule_first_run_hint(host);
}

void render_hook_deinit() {
    if (g_host == nullptr) return;
    // The list is static and would outlive the engine, so it is emptied before the engine goes.
    model_handles().clear();
    // The engine releases its textures through the render interface, which therefore goes after it.
    g_host->engine.reset();
    g_host->render_interface.reset();
    // Moving the host out makes menu_host() answer null before the rest is destroyed. The system
    // interface goes after the engine, which was built with a pointer to it.
    std::unique_ptr<MenuHost> host = std::move(g_host);
    host->system_interface.reset();
}

void select_tab(doc::Document& settings, int index) {
    // Ordered as the document's tabs are, since the same index picks both the tab and the button
    // to focus.
    static constexpr const char* tab_ids[] = {"tab_general", "tab_controls", "tab_graphics", "tab_sound",
                                              "tab_cheats"};
    auto* tabs = dynamic_cast<doc::TabSet*>(settings.element_by_id("config_tabset"));
    if (tabs == nullptr || index < 0 || index >= tabs->tab_count()) return;
    tabs->set_active_tab(index);
    // A tab beyond the list is still shown; only the focus stays where it was.
    if (index >= static_cast<int>(std::size(tab_ids))) return;
    if (doc::Element* tab = settings.element_by_id(tab_ids[index])) tab->focus(false);
}

} // namespace zanth::ui
