/*
 * Carries out a text script in place of a player, at most one action per frame. load_script fills
 * the queue, and script_step takes the front action once next_action_at has come. Some actions
 * only change the window or set a pause, while others fill in the result and end the page. The
 * queue and its times live in the Window, so a script runs on from one page to the next. An action
 * that must wait goes back to the front through retry_action. Once the queue is empty,
 * script_idle_expired limits how long a page may stay.
 */
#include "firstrun/ui_script.h"

#include "host/decimal.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zanth::ui {

namespace {

// Seconds a "waitpage" or "click" keeps trying before retry_action drops it.
constexpr double waitpage_limit = 60.0;
constexpr double click_limit = 10.0;

const char* env_text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The pointer leads into hit_areas and is good only until that list changes.
const HitArea* drawn_button(const Window& window, const std::string& id) {
    for (const HitArea& area : window.hit_areas) {
        if (area.button.id == id) return &area;
    }
    return nullptr;
}

// A shot name becomes part of a path: only a plain name stays inside the shot folder.
bool plain_shot_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

} // namespace

bool scripted() {
    return env_text("ZANTH_UI_ACTIONS")[0] != '\0';
}

std::deque<ScriptAction> parse_script(std::string_view text) {
    std::deque<ScriptAction> actions;
    size_t start = 0;
    // start may equal the size, after a closing "|" or for an empty text; substr allows that and
    // the empty item is skipped.
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view item = text.substr(start, end - start);
        if (!item.empty()) {
            size_t eq = item.find('=');
            // Only the first "=" splits: "drop=a=b" gives the key "drop" and the value "a=b",
            // while "quit" gets an empty value.
            if (eq == std::string_view::npos) {
                actions.push_back({std::string(item), ""});
            } else {
                actions.push_back({std::string(item.substr(0, eq)), std::string(item.substr(eq + 1))});
            }
        }
        start = end + 1;
    }
    return actions;
}

void load_script(Window& window) {
    window.queue.clear();
    window.scripted_flag = false;
    if (!scripted()) return;
    window.queue = parse_script(env_text("ZANTH_UI_ACTIONS"));
    window.scripted_flag = true;
}

double idle_limit_from_env() {
    const char* text = std::getenv("ZANTH_UI_IDLE_S");
    return text != nullptr ? parse_decimal_double(text) : 20.0;
}

void retry_action(Window& window, double now, const ScriptAction& action, double limit) {
    // Zero means no retry is running. With a limit of 10, a first try at 100 sets the deadline to
    // 110; the action comes back from 100.2 on, and the first try at 110 or later gives up.
    // Callers set it back to zero on success, or the next action to retry would inherit the old
    // deadline.
    if (window.retry_deadline == 0.0) window.retry_deadline = now + limit;
    if (window.retry_deadline > now) {
        // Putting it at the front keeps the script's order: later actions wait behind it.
        window.queue.push_front(action);
        window.next_action_at = now + 0.2;
        return;
    }
    window.retry_deadline = 0.0;
    std::printf("[ui] script: gave up on %s=%s (page '%s')\n", action.key.c_str(), action.value.c_str(),
                window.shown_page.c_str());
    std::fflush(stdout);
}

bool script_step(Window& window, const Page& page, double now, PageResult& result) {
    if (window.queue.empty() || now < window.next_action_at) return false;
    ScriptAction action = window.queue.front();
    window.queue.pop_front();
    std::printf("[ui] script: %s%s%s on page '%s'\n", action.key.c_str(), action.value.empty() ? "" : "=",
                action.value.c_str(), page.id.c_str());
    std::fflush(stdout);

    const std::string& key = action.key;
    if (key == "waitpage") {
        // This holds back the actions behind it without ending the page. The deadline is kept in
        // the window, so the wait goes on while other pages come and go.
        if (page.id == action.value) {
            window.retry_deadline = 0.0;
            window.next_action_at = now + 0.5;
        } else {
            retry_action(window, now, action, waitpage_limit);
        }
    } else if (key == "wait") {
        window.next_action_at = now + parse_decimal_double(action.value);
    } else if (key == "shot") {
        save_shot(window, action.value);
        window.next_action_at = now + 0.1;
    } else if (key == "pick") {
        window.picked_path = action.value;
        // The page stays up; the path waits in the window until take_scripted_pick collects it.
        window.pick_pending = true;
        window.next_action_at = now + 0.05;
    } else if (key == "click") {
        if (drawn_button(window, action.value) != nullptr) {
            window.retry_deadline = 0.0;
            window.next_action_at = now + 0.3;
            result = {action.value, ""};
            return true;
        }
        retry_action(window, now, action, click_limit);
    } else if (key == "drop") {
        window.next_action_at = now + 0.3;
        result = {result_drop, action.value};
        return true;
    } else if (key == "key") {
        if (action.value == "enter") {
            if (!window.hit_areas.empty()) {
                // The focus is clamped to the drawn buttons: with 2 areas, a focus of 5 takes
                // index 1 and a negative one takes 0.
                size_t index =
                    std::min(window.hit_areas.size() - 1, static_cast<size_t>(std::max(window.focus, 0)));
                result = {window.hit_areas[index].button.id, ""};
                return true;
            }
        } else if (action.value == "escape") {
            result = {result_close, ""};
            return true;
        }
    } else if (key == "quit") {
        result = {result_close, ""};
        return true;
    } else {
        std::printf("[ui] script: unknown action %s\n", key.c_str());
        std::fflush(stdout);
    }
    return false;
}

bool script_idle_expired(Window& window, const Page& page, double now) {
    // Waiting actions keep moving the start of the idle time. With a limit of 20 and the last
    // activity at 100, the page ends on the first check past 120.
    if (!window.queue.empty()) {
        window.last_activity = now;
        return false;
    }
    if (!window.scripted_flag || page.progress != nullptr) return false;
    if (now - window.last_activity <= window.idle_limit) return false;
    std::printf("[ui] script: nothing left to do on page '%s' (waited %.0f s)\n", page.id.c_str(),
                window.idle_limit);
    std::fflush(stdout);
    return true;
}

void save_shot(Window& window, const std::string& name) {
    std::string folder = env_text("ZANTH_UI_SHOT_DIR");
    if (folder.empty()) {
        std::printf("[ui] shot %s: ZANTH_UI_SHOT_DIR is not set\n", name.c_str());
        std::fflush(stdout);
        return;
    }
    if (!plain_shot_name(name)) {
        std::printf("[ui] shot %s: refused; a shot name is a plain file name\n", name.c_str());
        std::fflush(stdout);
        return;
    }
    int width = 0;
    int height = 0;
    if (window.renderer == nullptr || SDL_GetRendererOutputSize(window.renderer, &width, &height) != 0)
        return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return;
    std::string path = folder + "/" + name + ".bmp";
    // The pixels are asked for in the surface's own size and format, so the rows fit its pitch.
    bool ok = SDL_RenderReadPixels(window.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels,
                                   surface->pitch) == 0;
    if (ok) {
        SDL_RWops* file = SDL_RWFromFile(path.c_str(), "wb");
        // The final 1 makes SDL close the file, whether or not the write succeeds.
        ok = file != nullptr && SDL_SaveBMP_RW(surface, file, 1) == 0;
    }
    std::printf("[ui] shot %s -> %s (%s)\n", name.c_str(), path.c_str(), ok ? "ok" : SDL_GetError());
    std::fflush(stdout);
    SDL_FreeSurface(surface);
}

} // namespace zanth::ui
