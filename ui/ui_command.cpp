// The control console's "ui" word: scripts press Escape, click, pick a tab, press a controller button
// or a navigation key, and read the menu's state. Inputs take the player's road (SDL's event queue, or
// the main thread's event filter); requests that need the documents wait for the next draw.
#include "ui/binding_capture.h"
#include "ui/controls_page.h"
#include "ui/menu_services.h"
#include "ui/menu_state.h"

#include "gfx/graphics_options.h"
#include "host/settings.h"
#include "host/stats.h"
#include "input/cheats.h"
#include "input/controller_rows.h"
#include "input/presets.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <vector>

namespace zanth::ui {

namespace {

// The reply to an empty line as well as to an unknown command.
constexpr const char* usage =
    "err ui usage: ui esc | click X Y | click #ELEMENT_ID | tab N | pad NAME | key NAME | state | bindstatus";

struct NamedButton {
    std::string_view name;
    Uint8 button;
};
constexpr NamedButton pad_buttons[] = {
    {"back", SDL_CONTROLLER_BUTTON_BACK},       {"start", SDL_CONTROLLER_BUTTON_START},
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},      {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},  {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {"a", SDL_CONTROLLER_BUTTON_A},             {"b", SDL_CONTROLLER_BUTTON_B},
    {"lb", SDL_CONTROLLER_BUTTON_LEFTSHOULDER}, {"rb", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"x", SDL_CONTROLLER_BUTTON_X},             {"y", SDL_CONTROLLER_BUTTON_Y},
};

// Holds both codes because push_key fills both into the event, as a real key press would.
struct NamedKey {
    std::string_view name;
    SDL_Keycode key;
    SDL_Scancode scancode;
};
constexpr NamedKey keys[] = {
    {"up", SDLK_UP, SDL_SCANCODE_UP},           {"down", SDLK_DOWN, SDL_SCANCODE_DOWN},
    {"left", SDLK_LEFT, SDL_SCANCODE_LEFT},     {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT},
    {"return", SDLK_RETURN, SDL_SCANCODE_RETURN}, {"tab", SDLK_TAB, SDL_SCANCODE_TAB},
    {"space", SDLK_SPACE, SDL_SCANCODE_SPACE},  {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE},
};

// Splits at spaces, tabs and line ends, and runs of them count as one: "click 10  20" gives three
// words. The words are views into `text`, so they are valid only as long as its characters are.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos) break;
        // The last word has no separator after it; the search then returns npos, the largest
        // value, and min turns that into the end of the text.
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// The word's leading whole number; 0 when it has none.
int leading_number(std::string_view word) {
    int value = 0;
    // from_chars leaves the value at 0 when there are no digits or the number does not fit an int.
    // "12px" gives 12, "-5" gives -5, and "x" and "99999999999" both give 0.
    std::from_chars(word.data(), word.data() + word.size(), value);
    return value;
}

// A missing word counts as 0, so "click 10" clicks at 10, 0 and "tab" alone asks for tab 0.
int number_at(const std::vector<std::string_view>& words, std::size_t index) {
    return index < words.size() ? leading_number(words[index]) : 0;
}

// Fields not set here, such as the modifiers and the repeat count, stay zero. SDL copies the event
// into its queue, so the local may go out of scope.
void push_key(SDL_EventType type, SDL_Keycode key, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

std::string state_report() {
    MenuState& state = menu_state();
    std::string focus;
    {
        // Locked just long enough to copy the id; the report is formatted without holding the
        // mutex.
        std::lock_guard lock(state.ui_state_mutex);
        focus = state.focus_id;
    }
    // These strings are kept in locals so that the pointers passed to snprintf stay valid during
    // the call.
    const std::string capture = capture_descriptor();
    const std::string marked = modified_slot_list();
    const std::string gfx = gfxopts::summary();
    const std::string cheats = cheats_summary();
    const std::string preset = input::current_preset();
    // snprintf cuts the report at 1399 characters. The graphics summary comes last, so it is the
    // first to lose its end.
    char report[1400];
    // An empty focus is written as "-", so that the field still has a value for scripts that split
    // the line at spaces. The volume is printed as a rounded percentage.
    std::snprintf(report, sizeof report,
                  "ok ui open=%d tab=%d focus=%s capture=%s marked=%s pads=%zu hint=%d hint_scheduled=%d "
                  "input_nz=%llu skip_intro=%d show_fps=%d volume=%.0f preset=%s cheats=%s gfx: %s",
                  state.menu_open.load() ? 1 : 0, static_cast<int>(state.current_tab.load()),
                  focus.empty() ? "-" : focus.c_str(), capture.c_str(), marked.c_str(),
                  input::controller_rows().size(), state.hint_visible.load() ? 1 : 0,
                  state.hint_scheduled.load() ? 1 : 0,
                  static_cast<unsigned long long>(input_nonzero_reads().load()), settings::skip_intro() ? 1 : 0,
                  settings::show_fps() ? 1 : 0, static_cast<double>(settings::volume() * 100.0f), preset.c_str(),
                  cheats.c_str(), gfx.c_str());
    return report;
}

} // namespace

std::string cheats_summary() {
    std::string text = cheats::on_list();
    // With the spaces gone the list stays a single word within the state report.
    std::erase(text, ' ');
    return text.empty() ? "-" : text;
}

// Replies with one line beginning "ok" or "err". For keys and clicks "ok" means the request was
// handed on, not that the menu has acted on it. Words beyond those a command uses are ignored.
std::string run_command(std::string_view args) {
    const std::vector<std::string_view> words = words_of(args);
    const std::string_view command = words.empty() ? std::string_view() : words[0];
    MenuState& state = menu_state();
    if (command == "esc") {
        push_key(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        return "ok ui esc";
    }
    if (command == "click") {
        const std::string_view target = words.size() > 1 ? words[1] : std::string_view();
        if (target.starts_with("#")) {
            // The id is stored without its "#", under the mutex because another thread may collect
            // it. There is one slot, so a second request before that replaces the first.
            std::lock_guard lock(state.click_mutex);
            state.pending_click_id = std::string(target.substr(1));
            return "ok ui click " + std::string(target);
        }
        push_click(number_at(words, 1), number_at(words, 2));
        return "ok ui click";
    }
    if (command == "tab") {
        // Holds one request as well: a later tab overwrites one not yet taken up.
        state.requested_tab.exchange(number_at(words, 1));
        return "ok ui tab";
    }
    if (command == "pad") {
        const std::string_view name = words.size() > 1 ? words[1] : std::string_view();
        // Names must match exactly, including case, so "A" is not found. A missing name is an
        // empty view, which matches no entry and leads to the error reply.
        const auto found = std::find_if(std::begin(pad_buttons), std::end(pad_buttons),
                                        [&](const NamedButton& b) { return b.name == name; });
        if (found == std::end(pad_buttons)) return "err ui pad back|start|up|down|left|right|a|b|x|y|lb|rb";
        SDL_Event event{};
        event.type = SDL_CONTROLLERBUTTONDOWN;
        event.cbutton.button = found->button;
        event.cbutton.state = SDL_PRESSED;
        // Passed straight to the filter instead of through SDL's queue, so press and release have
        // both been through it before the reply is returned. The same event is reused, which keeps
        // the button identical in both.
        filter_event(event);
        event.type = SDL_CONTROLLERBUTTONUP;
        event.cbutton.state = SDL_RELEASED;
        filter_event(event);
        return "ok ui pad " + std::string(name);
    }
    if (command == "key") {
        const std::string_view name = words.size() > 1 ? words[1] : std::string_view();
        const auto found =
            std::find_if(std::begin(keys), std::end(keys), [&](const NamedKey& k) { return k.name == name; });
        if (found == std::end(keys)) return "err ui key up|down|left|right|return|tab|space|backspace";
        // The press is queued before the release, so the menu receives them in that order.
        push_key(SDL_KEYDOWN, found->key, found->scancode);
        push_key(SDL_KEYUP, found->key, found->scancode);
        return "ok ui key " + std::string(name);
    }
    if (command == "state") return state_report();
    if (command == "bindstatus") {
        const std::string status = last_status_message();
        // The "-" stands for no message, so the reply has a value in either case.
        return "ok ui bindstatus " + (status.empty() ? std::string("-") : status);
    }
    return usage;
}

} // namespace zanth::ui
