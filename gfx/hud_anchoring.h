// HUD anchoring: places the game's 2D overlay against the edges of a wide screen instead of its 4:3
// middle, through the renderer's rectangle and scissor alignment, and anchors each view's overlay
// within its own half when a task shows two views side by side. The graphics options switch it; the
// task operations run on the graphics thread from the interpolation task hooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace Lumara {
class State;
} // namespace Lumara

namespace zanth::hud {

// Whether the overlay is anchored, and whether split-screen views are recognised and each view's
// overlay anchored within its own half.
void set_flags(bool anchoring, bool wide);
bool is_on(); // the anchoring flag
bool split_enabled();
// HUD placement is available for this game.
bool supported();
// The "hud" option's text (for the statistics) and whether the split option is "wide".
void set_mode(std::string_view hud_option, bool split_wide);
bool split_wide();

// Command-line options: --hud-debug N, --hud-rects N, --hud-force left|centre|right. True when the
// word at `index` is one of them and a value follows (then `index` points at the value).
bool parse_option(int count, const char* const* words, int& index);
extern std::atomic<int> debug_level;
extern std::atomic<int> rect_log_level;
extern std::atomic<int> forced_anchor; // -1: none

struct Statistics {
    using Counter = std::atomic<std::uint64_t>;
    Counter tasks_anchored{0};
    Counter groups[3]{};    // by anchor: centre, left, right
    Counter overlay_tasks{0};
    Counter last_task[3]{}; // the group counts of the last anchored task
    Counter fills[3]{};
    Counter hud_tasks{0};   // split-screen tasks anchored per view
    Counter quarters[5]{};  // split-screen groups by origin / 256
    Counter centred{0};     // split-screen groups left unaligned
    Counter kept{0};        // two-view tasks left as drawn (split not active)
};
extern Statistics statistics;

// "mode=... supported=1 tasks_anchored=..." and "wide=... views=... bands=...".
std::string stats();
std::string split_stats();

// One graphics task: the pre-scan before the renderer interprets it, every command before its handler
// runs, and the reset after.
void begin_task(Lumara::State* state, const std::uint8_t* rdram, std::uint32_t display_list);
void on_rect(Lumara::State* state, std::uint32_t w0, std::uint32_t w1);
void end_task(Lumara::State* state);

// Aligns the following rectangles at `origin` (1/1024 of the wide screen; -1: no alignment) and the
// scissors across the whole wide screen, also the scissor already in force.
void set_origin(Lumara::State* state, std::int32_t origin);

} // namespace zanth::hud
