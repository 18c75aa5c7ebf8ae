// The main-loop body the runtime calls on the main thread about every millisecond: window
// events, input upkeep, the frame-rate title, the status lines once a second, the start of the
// game half a second after the window exists, and the end of the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

union SDL_Event;

namespace zanth {

inline constexpr double game_start_delay_s = 0.5;

// The game starts on the first tick at or after the delay, unless the run is over by then.
constexpr bool game_start_due(double t, bool started) {
    return !started && t >= game_start_delay_s;
}

// The run ends at the "--seconds" limit (when one is set), on a closed window or a console quit.
constexpr bool run_over(double t, double seconds, bool quit_requested, bool console_quit) {
    return (seconds > 0 && t >= seconds) || quit_requested || console_quit;
}

// 0 once the game drew anything, else 1.
constexpr int end_status(std::uint64_t gfx_tasks) {
    return gfx_tasks != 0 ? 0 : 1;
}

// Where one window event goes: nowhere, to the full-screen switch (Alt+Return, not repeated), or
// to the menus and then input. With "--no-pads" only virtual controllers' events get through.
enum class EventRoute { drop, toggle_fullscreen, menus };
EventRoute route_event(const SDL_Event& event, bool no_pads);

// The frame rates in the window title.
class FpsTitle {
public:
    struct Change {
        std::optional<std::string> title; // the window's new title
        std::optional<std::string> text;  // a rate text not shown before
    };
    Change tick(std::int64_t now_ns, bool show_fps, std::uint64_t presented_total, std::uint64_t game_frames);

private:
    std::int64_t sample_ns_ = 0;
    std::uint64_t presented_total_ = 0;
    std::uint64_t game_frames_ = 0;
    bool title_changed_ = false;
    std::string last_text_;
};

// The game chosen at start-up; `main_loop_tick` starts it.
void set_game_to_start(const std::string& game_id);

// Seconds since the window was created.
double elapsed_seconds();

void main_loop_tick(void* graphics_data);

// Ends the process: the queued frame dumps, the "quit" status line, a Controller Pak write under way
// and pending saves (waiting a few seconds at most), the WAV file, both streams, then at once the
// status of `end_status`.
[[noreturn]] void end_run(const char* name, double t);

} // namespace zanth
