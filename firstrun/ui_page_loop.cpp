/*
 * Shows one page until something gives it a result. Each round of run_page handles waiting events,
 * asks the done condition, draws the page, lets the script act and presents the frame. The Window
 * carries the hit areas, focus, hover and press between these steps, and run_page resets them when
 * a page starts. hit_test ties mouse positions to the areas, so the mouse has nothing to hit
 * before the first draw.
 */
#include "firstrun/ui_page_loop.h"

#include "firstrun/page_draw.h"
#include "firstrun/ui_script.h"

#include <SDL2/SDL.h>

#include <cstdio>

namespace zanth::ui {

namespace {

constexpr Uint32 frame_pause_ms = 25;

// The id of the first button called "cancel" or "quit", in page order; empty when none.
std::string escape_choice(const Page& page) {
    for (const Button& button : page.buttons) {
        if (button.id == "cancel" || button.id == "quit") return button.id;
    }
    return {};
}

// Handles one event; true when it ended the page.
bool handle_event(Window& window, const Page& page, const SDL_Event& event, PageResult& result) {
    int count = static_cast<int>(page.buttons.size());
    switch (event.type) {
    case SDL_QUIT:
        result.id = result_close;
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event != SDL_WINDOWEVENT_CLOSE) return false;
        result.id = result_close;
        return true;
    case SDL_KEYDOWN: {
        // Without buttons there is nothing to choose, and the modulo by count below would divide
        // by zero.
        if (count == 0) return false;
        SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE) {
            // The double modulo brings the focus into range even when it is negative: with 3
            // buttons, -1 becomes 2 and 4 becomes 1.
            result.id = page.buttons[static_cast<size_t>(((window.focus % count) + count) % count)].id;
            return true;
        }
        if (key == SDLK_ESCAPE) {
            std::string choice = escape_choice(page);
            if (choice.empty()) return false;
            result.id = choice;
            return true;
        }
        if (key == SDLK_TAB || key == SDLK_RIGHT) {
            bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
            // Adding count - 1 steps back without going negative: from 0 of 3, (0 + 2) % 3 = 2.
            window.focus = shift ? (window.focus + count - 1) % count : (window.focus + 1) % count;
        } else if (key == SDLK_LEFT) {
            window.focus = (window.focus + count - 1) % count;
        }
        return false;
    }
    case SDL_MOUSEMOTION:
        window.hover = hit_test(window, event.motion.x, event.motion.y);
        return false;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT)
            window.pressed = hit_test(window, event.button.x, event.button.y);
        return false;
    case SDL_MOUSEBUTTONUP: {
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        int index = hit_test(window, event.button.x, event.button.y);
        // Press and release must fall on the same button, so sliding off before the release calls
        // the click off. The index test is needed because a miss and no press are both -1.
        if (index >= 0 && index == window.pressed) {
            result.id = window.hit_areas[static_cast<size_t>(index)].button.id;
            return true;
        }
        window.pressed = -1;
        return false;
    }
    case SDL_DROPFILE: {
        char* file = event.drop.file;
        if (file == nullptr) return false;
        result.id = result_drop;
        result.path = file;
        // SDL hands this string over to the receiver, so it is freed here, after the path has been
        // copied.
        SDL_free(file);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

int hit_test(const Window& window, int x, int y) {
    // Events come in window coordinates and the areas are in layout units: in a window 430 wide
    // the scale is 2 and x = 100 becomes 200. Right and bottom edges are excluded, so touching
    // buttons do not both match.
    auto X = static_cast<int>(x * window.in_scale);
    auto Y = static_cast<int>(y * window.in_scale);
    for (size_t i = 0; i < window.hit_areas.size(); ++i) {
        const HitArea& area = window.hit_areas[i];
        if (area.x <= X && X < area.x + area.w && area.y <= Y && Y < area.y + area.h)
            return static_cast<int>(i);
    }
    return -1;
}

PageResult run_page(Window& window, Page& page, const DoneCondition& done) {
    PageResult result;
    if (page.id != window.shown_page) {
        std::printf("[ui] page %s: %s\n", page.id.c_str(), page.title.c_str());
        std::fflush(stdout);
        window.shown_page = page.id;
    }
    window.page_started = now_seconds();
    window.hover = -1;
    window.pressed = -1;
    window.focus = 0;
    for (size_t i = 0; i < page.buttons.size(); ++i) {
        // The last primary button gets the focus; with none, it stays on the first.
        if (page.buttons[i].primary) window.focus = static_cast<int>(i);
    }
    window.last_activity = window.page_started;
    window.idle_limit = idle_limit_from_env();
    // The buttons of this page, not those of the page drawn before it, answer the mouse.
    window.hit_areas.clear();

    while (true) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (handle_event(window, page, event, result)) return result;
        }
        if (done && done(page)) {
            result.id = result_done;
            return result;
        }
        double now = now_seconds();
        draw_page(window, page, now);
        // Comes after drawing because "click" looks for drawn buttons, and before
        // SDL_RenderPresent because a shot reads the frame back, which SDL does not promise to
        // keep once it is presented.
        if (script_step(window, page, now, result)) return result;
        if (script_idle_expired(window, page, now)) {
            result = {result_timeout, ""};
            return result;
        }
        SDL_RenderPresent(window.renderer);
        SDL_Delay(frame_pause_ms);
    }
}

} // namespace zanth::ui
