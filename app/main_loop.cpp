#include "app/main_loop.h"

#include "app/game_window.h"
#include "app/status_lines.h"
#include "diag/ctl.h"
#include "gfx/capture_queue.h"
#include "gfx/current_application.h"
#include "gfx/graphics_options.h"
#include "gfx/png_writer.h"
#include "host/launch_options.h"
#include "host/settings.h"
#include "host/stats.h"
#include "input/input_hooks.h"
#include "input/polling.h"
#include "input/ride.h"
#include "lumara/app/application.h"
#include "mods/mod_api.h"
#include "platform/display.h"
#include "runtime/audio_output.h"
#include "runtime/controller_pak_store.h"
#include "runtime/game_status.h"
#include "runtime/save_writer.h"
#include "ui/menu_services.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zanth {

namespace {

constexpr double window_check_interval_s = 0.1;
constexpr std::int64_t fps_sample_ns = 500'000'000;
// A Pak image or a save file is written in milliseconds; a write stuck far longer (a folder on a
// network that went away) must not keep the run from ending.
constexpr std::chrono::seconds game_write_wait{5};

struct LoopState {
    std::string game_id;
    bool quit_requested = false;
    bool game_started = false;
    bool quitting = false;
    double last_window_check = 0.0;
    long long last_status_second = 0;
    FpsTitle fps;
};

LoopState& loop() {
    static LoopState state;
    return state;
}

// Alt+Enter: the renderer flips the fullscreen option and switches its window when it holds the game's
// SDL window (in developer mode); otherwise the game window follows the option here.
void toggle_fullscreen(SDL_Window* window) {
    const Lumara::Application* application = gfx::current_application.load();
    if (application == nullptr) return;
    gfx::toggle_fullscreen();
    if (window == nullptr || application->appWindow->sdlWindow() == window) return;
    SDL_SetWindowFullscreen(window, gfxopts::fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// The game window's width over its height, which the graphics hooks widen the view by.
void store_window_aspect(SDL_Window* window) {
    if (window == nullptr) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width > 0 && height > 0) gfxopts::window_aspect.store(static_cast<float>(width) / static_cast<float>(height));
}

void handle_events(LoopState& state) {
    const bool no_pads = launch_options().no_pads;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) state.quit_requested = true;
        switch (route_event(event, no_pads)) {
        case EventRoute::drop:
            break;
        case EventRoute::toggle_fullscreen:
            toggle_fullscreen(game_window().window);
            break;
        case EventRoute::menus:
            if (!ui::filter_event(event)) input::handle_event(event);
            break;
        }
    }
}

void update_fps_title(SDL_Window* window) {
    const Stats& counters = stats();
    const FpsTitle::Change change = loop().fps.tick(
        now_ns(), settings::show_fps(), counters.presented_total.load(), counters.game_frames.load());
    if (change.title && window != nullptr) SDL_SetWindowTitle(window, change.title->c_str());
    if (change.text) {
        const LaunchOptions& options = launch_options();
        if (options.verbose || options.control)
            std::printf("[zanth] fps overlay: %s\n", change.text->c_str());
        std::fflush(stdout);
    }
}

void check_window(LoopState& state, double t) {
    if (t - state.last_window_check < window_check_interval_s) return;
    state.last_window_check = t;
    const GameWindow& window = game_window();
    store_window_aspect(window.window);
    const bool visible = window.native == nullptr || platform::window_visible(window.window);
    const std::uint8_t before = stats().window_visible.exchange(visible ? 1 : 0);
    if ((before != 0) == visible) return;
    if (launch_options().verbose) {
        std::printf("[zanth] window %s: %s presents\n", visible ? "visible" : "occluded",
                    visible ? "resuming" : "skipping");
    }
    std::fflush(stdout);
}

} // namespace

EventRoute route_event(const SDL_Event& event, bool no_pads) {
    SDL_JoystickID instance = 0;
    switch (event.type) {
    case SDL_CONTROLLERAXISMOTION:
        instance = event.caxis.which;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        instance = event.cbutton.which;
        break;
    case SDL_KEYDOWN:
        if (!event.key.repeat && event.key.keysym.sym == SDLK_RETURN &&
            (event.key.keysym.mod & KMOD_ALT) != 0) {
            return EventRoute::toggle_fullscreen;
        }
        return EventRoute::menus;
    default:
        return EventRoute::menus;
    }
    if (!no_pads) return EventRoute::menus;
    if (instance < 0) return EventRoute::drop;
    // Only virtual controllers (scripted input) get through.
    bool is_virtual = false;
    SDL_LockJoysticks();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
            is_virtual = input::is_virtual_joystick(i);
            break;
        }
    }
    SDL_UnlockJoysticks();
    return is_virtual ? EventRoute::menus : EventRoute::drop;
}

FpsTitle::Change FpsTitle::tick(std::int64_t now, bool show_fps, std::uint64_t presented_total,
                                std::uint64_t game_frames) {
    Change change;
    if (!show_fps) {
        if (title_changed_) {
            title_changed_ = false;
            change.title = window_title;
        }
        sample_ns_ = 0;
        return change;
    }
    if (sample_ns_ == 0 || now - sample_ns_ < fps_sample_ns) {
        if (sample_ns_ == 0) {
            sample_ns_ = now;
            presented_total_ = presented_total;
            game_frames_ = game_frames;
        }
        return change;
    }
    const double age = static_cast<double>(now - sample_ns_) / 1e9;
    char text[64];
    std::snprintf(text, sizeof text, "%.0f FPS  |  Game %.0f",
                  static_cast<double>(presented_total - presented_total_) / age,
                  static_cast<double>(game_frames - game_frames_) / age);
    sample_ns_ = now;
    presented_total_ = presented_total;
    game_frames_ = game_frames;
    title_changed_ = true;
    change.title = std::string(window_title) + "  -  " + text;
    if (last_text_ != text) {
        last_text_ = text;
        change.text = last_text_;
    }
    return change;
}

void set_game_to_start(const std::string& game_id) {
    loop().game_id = game_id;
}

double elapsed_seconds() {
    return static_cast<double>(now_ns() - game_window().created_ns) / 1e9;
}

void end_run(const char* name, double t) {
    // The frames still queued for dumping are written, and counted in the status line, first; a dump
    // the graphics thread is writing still lands whole.
    capture::shutdown();
    dump::close_writes();
    print_status(name, t);
    // A Pak write the game has under way finishes and the save file gets the changes of the last
    // moments; both holds last until the process ends, so no write starts that it would cut off
    // half-way. The WAV file gets its header before the process ends without running any exit
    // handler.
    const auto deadline = std::chrono::steady_clock::now() + game_write_wait;
    const pak::ExitHold pak_writes(deadline);
    if (!pak_writes.holds()) {
        std::fprintf(
            stderr,
            "[zanth] quit: a Controller Pak write did not finish within %lld s; the run ends without it\n",
            static_cast<long long>(game_write_wait.count()));
    }
    const std::unique_lock save_writes = vexil::flush_saves_for_exit(deadline);
    if (!save_writes.owns_lock()) {
        std::fprintf(stderr,
                     "[zanth] quit: a save file write did not finish within %lld s; the run ends without the "
                     "last changes\n",
                     static_cast<long long>(game_write_wait.count()));
    }
    vexil::mods::flush_config_saves();
    ride::finish_at_quit();
    audio::finish_recording();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(end_status(stats().gfx_tasks.load()));
}

void main_loop_tick(void*) {
    LoopState& state = loop();
    if (state.quitting) return;
    handle_events(state);
    const double t = elapsed_seconds();
    const LaunchOptions& options = launch_options();
    if (options.control) ctl::run_main_thread_work();
    input::update_frame(t);
    update_fps_title(game_window().window);
    check_window(state, t);

    const auto second = static_cast<long long>(std::floor(t));
    if (second != state.last_status_second && (options.verbose || options.control)) {
        state.last_status_second = second;
        print_status("status", t);
        print_perf_lines(t);
    }
    // A run that is over ends before the game would start in the same tick: a time limit shorter than
    // the start delay ends every run before the game, however late the first tick comes.
    if (run_over(t, options.seconds, state.quit_requested, options.control && ctl::quit_requested())) {
        state.quitting = true;
        end_run("quit", t);
    }
    if (game_start_due(t, state.game_started)) {
        state.game_started = true;
        // "--game" may have started it already, in the game mode it names.
        if (!vexil::game_started()) {
            if (options.verbose) std::printf("[zanth] start_game\n");
            std::fflush(stdout);
            vexil::start_game(state.game_id, "");
        }
    }
}

} // namespace zanth
