// The menu's state shared between threads: the main thread's routing and console commands write
// the open flag and the requests, the present thread's draw hook acts on them and publishes what the
// menu shows. Flags, tab indexes and hint times are atomics; the texts and the event queue sit behind
// one mutex each, held only to copy or swap a value.
#pragma once

#include <SDL_events.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

struct SDL_Window;

namespace zanth::ui {

struct MenuState {
    // Written once at start-up, before the renderer exists.
    std::filesystem::path ui_folder;
    std::filesystem::path settings_folder;
    std::atomic<SDL_Window*> game_window{nullptr};

    std::atomic<bool> menu_open{false};
    // Hint visible or menu open, as of the last draw.
    std::atomic<bool> ui_active{false};
    std::atomic<bool> hint_visible{false};
    std::atomic<bool> hint_scheduled{false};
    // Steady-clock nanoseconds; an end of 0 means no hint (none scheduled, or the menu opened).
    std::atomic<std::int64_t> shared_hint_start_ns{0};
    std::atomic<std::int64_t> shared_hint_end_ns{0};
    // A binding capture waits for input: Escape, Back and B then go to it.
    std::atomic<bool> capturing{false};

    std::atomic<std::int32_t> requested_tab{-1};
    std::atomic<std::int32_t> current_tab{0};

    std::mutex click_mutex;
    std::string pending_click_id;

    std::mutex ui_state_mutex;
    std::string focus_id;

    std::mutex queue_mutex;
    std::vector<SDL_Event> event_queue;

    // A message for the player from any thread (the runtime's message box), taken by the next draw;
    // its notice shows while now is before the end (steady-clock nanoseconds; 0: none).
    std::mutex notice_mutex;
    std::string pending_notice;
    std::atomic<std::int64_t> shared_notice_end_ns{0};
};

MenuState& menu_state();

// The steady clock in nanoseconds, the clock of the hint times.
std::int64_t steady_now_ns();

} // namespace zanth::ui
