// The draw hook: once per presented frame on the present thread, it follows the open flag (showing or
// hiding the settings document), takes the console's click and tab requests and the queued input,
// shows the first-run hint in its window of time, publishes what the menu shows, and renders the
// context over the frame when anything of the menu is visible.
#include "ui/binding_capture.h"
#include "ui/controls_page.h"
#include "ui/event_queue.h"
#include "ui/hint_schedule.h"
#include "ui/menu_host.h"
#include "ui/menu_navigation.h"
#include "ui/menu_services.h"
#include "ui/menu_state.h"
#include "ui/sdl_to_doc_input.h"
#include "ui/settings_models.h"

#include "ferrin/render_framebuffer.h"
#include "ui/doc/controls.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

namespace zanth::ui {

namespace {

void follow_open_flag(MenuHost& host, bool open) {
    MenuState& state = menu_state();
    host.last_open = open;
    if (host.settings_doc != nullptr && open) {
        // Every model reads its values afresh, and the menu always opens on its first tab.
        for (doc::ModelHandle& handle : model_handles()) handle.dirty_all_variables();
        controls_on_open();
        host.settings_doc->show(doc::FocusMode::automatic);
        select_tab(*host.settings_doc, 0);
    }
    if (!open && capture_running()) finish_capture("Cancelled: unchanged");
    if (host.settings_doc != nullptr && !open) host.settings_doc->hide();
    if (host.held_nav_key != 0) {
        host.context->process_key_up(zanthui::convert_key(host.held_nav_key), 0);
        host.held_nav_key = 0;
    }
    if (open) {
        // Opening the menu ends the hint for the rest of the run, also before it showed.
        if (host.hint_doc != nullptr) host.hint_doc->hide();
        host.hint_end_ns = 0;
        state.shared_hint_end_ns.store(0);
    }
}

// The hint's time runs from the first frame drawn, not from the renderer's setup: on a first start
// whose shaders keep the first frame back past the hint's time it would otherwise never show.
void start_hint_time(MenuHost& host) {
    host.frame_drawn = true;
    if (host.hint_end_ns == 0) return;
    MenuState& state = menu_state();
    const std::int64_t now = steady_now_ns();
    host.hint_start_ns = now + hint_delay_ns;
    host.hint_end_ns = now + hint_until_ns;
    state.shared_hint_start_ns.store(host.hint_start_ns);
    state.shared_hint_end_ns.store(host.hint_end_ns);
}

// Whether the hint counts as visible this frame; shows or hides its document to match.
bool update_hint(MenuHost& host, bool open) {
    if (host.hint_doc == nullptr) return false;
    if (open) {
        if (host.hint_doc->is_shown()) host.hint_doc->hide();
        return false;
    }
    const std::int64_t now = steady_now_ns();
    const bool visible = host.hint_start_ns <= now && now < host.hint_end_ns;
    if (visible && !host.hint_doc->is_shown()) host.hint_doc->show(doc::FocusMode::automatic);
    if (!visible && host.hint_doc->is_shown()) host.hint_doc->hide();
    return visible;
}

// Replaces what the notice's box holds by one paragraph per line of the message, so that a message of
// several lines (the mods that failed to load, one a line) keeps them; a blank line inside stays as an
// empty paragraph, the line breaks at the end make none.
void fill_notice_box(doc::Element& box, std::string_view text) {
    while (box.child_count() > 0) box.remove_child(*box.child(0));
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string_view::npos) return;
    text = text.substr(0, end + 1);
    std::size_t start = 0;
    while (true) {
        const std::size_t stop = std::min(text.find('\n', start), text.size());
        doc::Element* paragraph = box.append_child(std::make_unique<doc::Element>(box.context(), "p"));
        auto line = std::make_unique<doc::Element>(box.context(), std::string(doc::Element::text_tag));
        line->set_text(std::string(text.substr(start, stop - start)));
        paragraph->append_child(std::move(line));
        if (stop == text.size()) return;
        start = stop + 1;
    }
}

// Takes a posted notice into its document and answers whether the notice shows this frame; the open
// menu hides it, and it shows again after for what is left of its time.
bool update_notice(MenuHost& host, bool open) {
    if (host.notice_doc == nullptr) return false;
    MenuState& state = menu_state();
    std::string text;
    {
        std::lock_guard lock(state.notice_mutex);
        text.swap(state.pending_notice);
    }
    const std::int64_t now = steady_now_ns();
    if (!text.empty()) {
        if (doc::Element* box = host.notice_doc->element_by_id("notice_box")) fill_notice_box(*box, text);
        state.shared_notice_end_ns.store(now + notice_ns);
    }
    const bool visible = !open && now < state.shared_notice_end_ns.load();
    if (visible && !host.notice_doc->is_shown()) host.notice_doc->show(doc::FocusMode::automatic);
    if (!visible && host.notice_doc->is_shown()) host.notice_doc->hide();
    return visible;
}

void publish_focus_and_tab(MenuHost& host) {
    MenuState& state = menu_state();
    std::lock_guard lock(state.ui_state_mutex);
    doc::Element* focus = host.context->focus_element();
    state.focus_id = focus != nullptr && focus != &host.context->root() ? focus->id() : std::string();
    if (auto* tabs = dynamic_cast<doc::TabSet*>(host.settings_doc->element_by_id("config_tabset"))) {
        state.current_tab.store(tabs->active_tab());
    }
}

} // namespace

void render_hook_draw(ferrin::RenderCommandList* commandList, ferrin::RenderFramebuffer* framebuffer) {
    MenuHost* found = menu_host();
    if (found == nullptr || found->context == nullptr) return;
    MenuHost& host = *found;
    MenuState& state = menu_state();
    if (!host.frame_drawn) start_hint_time(host);
    const bool open = state.menu_open.load();
    if (open != host.last_open) follow_open_flag(host, open);

    std::string click_id;
    {
        std::lock_guard lock(state.click_mutex);
        click_id.swap(state.pending_click_id);
    }
    SDL_Window* window = state.game_window.load();
    if (!click_id.empty() && host.settings_doc != nullptr)
        resolve_click_request(host, click_id, window_scale(window));
    const std::int32_t tab = state.requested_tab.exchange(-1);
    if (tab >= 0 && host.settings_doc != nullptr) select_tab(*host.settings_doc, tab);

    const std::vector<SDL_Event> events = take_menu_events();
    // A graphics value changed outside the menu before these events came (Alt+Return, then Right on
    // the Window row) is shown before they act on it.
    if (follow_graphics_changes() && open) host.context->update();
    if (open && !events.empty()) dispatch_menu_events(host, events, window_scale(window));
    if (open) {
        controls_tick(steady_now_ns());
        repeat_held_nav_key(host, steady_now_ns());
    }

    const bool hint_visible = update_hint(host, open);
    const bool notice_visible = update_notice(host, open);
    state.hint_visible.store(hint_visible);
    state.ui_active.store(hint_visible || notice_visible || open);
    if (open && host.settings_doc != nullptr) publish_focus_and_tab(host);
    if (!open && !hint_visible && !notice_visible) return;
    if (framebuffer == nullptr) return;

    const auto width = static_cast<std::int32_t>(framebuffer->getWidth());
    const auto height = static_cast<std::int32_t>(framebuffer->getHeight());
    host.context->set_dp_ratio(static_cast<float>(height) / 1080.0f);
    if (width != host.last_width || height != host.last_height) {
        host.context->set_dimensions({width, height});
        host.last_width = width;
        host.last_height = height;
    }
    host.render_interface.beginFrame(commandList, static_cast<std::uint32_t>(width),
                                     static_cast<std::uint32_t>(height));
    host.context->update();
    host.context->render();
    host.render_interface.endFrame(commandList, framebuffer);
}

} // namespace zanth::ui
