/*
 * Sorts the host's SDL events between the game and the menu and flips the shared open flag. An
 * event passed to filter_event either changes that flag, is queued for the menu, or is refused so
 * the game can have it. A click from push_click enters SDL's own queue. All of it works on the one
 * menu_state(), where flags and times are atomics and the notice text has a mutex.
 */
#include "ui/menu_services.h"

#include "ui/event_queue.h"
#include "ui/menu_state.h"

#include <SDL.h>

namespace zanth::ui {

namespace {

constexpr SDL_Scancode escape_scancode = SDL_SCANCODE_ESCAPE; // 41; the key code is not looked at

bool is_escape(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN && event.key.keysym.scancode == escape_scancode;
}

bool is_button_down(const SDL_Event& event, Uint8 button) {
    return event.type == SDL_CONTROLLERBUTTONDOWN && event.cbutton.button == button;
}

bool is_menu_event_type(Uint32 type) {
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        return true;
    default:
        return false;
    }
}

} // namespace

void set_window(SDL_Window* window) {
    menu_state().game_window.store(window);
}

void set_paths(const std::filesystem::path& menu_folder, const std::filesystem::path& settings_folder) {
    MenuState& state = menu_state();
    state.ui_folder = menu_folder;
    state.settings_folder = settings_folder;
}

bool is_open() {
    return menu_state().menu_open.load();
}

void post_notice(std::string_view text) {
    MenuState& state = menu_state();
    std::lock_guard lock(state.notice_mutex);
    state.pending_notice = text;
}

// menu_open is tested beside ui_active because ui_active dates from the last draw, so a menu just
// opened counts before it is drawn. The hint counts from its start up to but not including its
// end: with start 5 s and end 9 s it is due at 5 s and over at 9 s.
bool owns_input() {
    const MenuState& state = menu_state();
    if (state.ui_active.load() || state.menu_open.load()) return true;
    if (steady_now_ns() < state.shared_notice_end_ns.load()) return true;
    const std::int64_t end = state.shared_hint_end_ns.load();
    if (end == 0) return false;
    const std::int64_t now = steady_now_ns();
    return state.shared_hint_start_ns.load() <= now && now < end;
}

bool filter_event(const SDL_Event& event) {
    MenuState& state = menu_state();
    const bool escape = is_escape(event);
    const bool back = is_button_down(event, SDL_CONTROLLER_BUTTON_BACK);
    const bool b_button = is_button_down(event, SDL_CONTROLLER_BUTTON_B);
    const bool repeated = escape && event.key.repeat != 0;

    // A binding capture waiting for input sees the keys that otherwise open and close the menu.
    if ((escape || back || b_button) && state.menu_open.load() && state.capturing.load()) {
        queue_menu_event(event);
        return true;
    }
    // The first Escape press and every Back press toggle the menu; neither is queued, so the
    // menu's documents do not see the press.
    if ((escape && !repeated) || back) {
        state.menu_open.store(!state.menu_open.load());
        return true;
    }
    if (b_button && state.menu_open.load()) {
        state.menu_open.store(false);
        return true;
    }
    // Repeats of a held Escape are swallowed whether the menu is open or closed, so holding the
    // key toggles once and sends nothing on.
    if (repeated) return true;
    if (!state.menu_open.load()) return false;
    if (!is_menu_event_type(event.type)) return false;
    queue_menu_event(event);
    return true;
}

// The motion goes first so the pointer is already at the point when the button goes down. The
// release reuses the press event, keeping its button, click count and place.
void push_click(int x, int y) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_PushEvent(&motion);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.state = SDL_PRESSED;
    button.button.clicks = 1;
    button.button.x = x;
    button.button.y = y;
    SDL_PushEvent(&button);
    button.type = SDL_MOUSEBUTTONUP;
    button.button.state = SDL_RELEASED;
    SDL_PushEvent(&button);
}

} // namespace zanth::ui
