// The draw-distance settings: the mode the player chose ("original", "2x", "4x", "full") with the
// far-plane factors derived from it, which the governor adjusts at run time, the buffers mode
// ("bigger" places the enlarged matrix pools, "original" keeps the game's own), the show-all setting
// and the timing of the draw-distance hooks. The graphics options set both modes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace zanth::drawdist {

// True for the mode words "original", "2x", "4x", "full" and the aliases "far" and "max". Exact and
// case-sensitive.
bool is_mode_word(std::string_view text);
// "far" -> "2x", "max" -> "4x", anything else unchanged.
std::string_view canonical_mode(std::string_view text);
// 2 for "2x", 4 for "4x", 64 for "full", 1 for anything else.
float mode_factor(std::string_view mode);

// For a mode word: stores its canonical word and sets target, ceiling and factor in use to its factor.
// Logs "[zanth] draw distance: ..." when the factor is above 1 and, once it has logged, at every later
// setting. Any other text changes nothing.
void set_mode(std::string_view text);
// The stored mode word; "full" by default.
std::string mode_name();

// The lock every writer of target, ceiling and factor in use holds. No path holds it together with
// another draw-distance lock, nor while game code runs.
std::mutex& governor_lock();
// Under the governor lock: one more settings generation, and the governor skips its next three
// measurements.
void note_change();
// The governor's own setting of the factor in use, under the governor lock.
void set_factor_in_use(float factor);
// Stores a factor in use; the caller holds the governor lock.
void store_factor_in_use(float factor);

// Draw distance is supported for this game.
bool supported();
// The factor applied to the far plane now (1 when not supported).
float factor_in_use();
float target();
// Stores the target; the caller holds the governor lock.
void store_target(float factor);
float ceiling();
// Stores the ceiling; the caller holds the governor lock.
void store_ceiling(float factor);
// The smallest factor that has been in use since the last reset.
float lowest_in_use();
void reset_lowest_in_use();
// Target above 1.0001.
bool extended();
bool full();
std::uint64_t generation();
int settle_count();
// The caller holds the governor lock. While the settle count is above 0, counts it down and answers
// true: the governor drops this measurement.
bool take_settle();

// Multiplies every budget capacity before loads are computed (1 at start; 0.5 halves them).
float load_margin();
void set_load_margin(float margin);

// Far plane used over the game's own, at least 1; and that base, as the far-plane rule saw them.
float applied_ratio();
void set_applied_ratio(float ratio);
float base_far_seen();
void set_base_far_seen(float far);

// True for "original" and "bigger".
bool parse_buffers_mode(std::string_view text);
// Stores the buffers mode for an accepted text; any other text changes nothing.
void set_buffers_mode(std::string_view text);
// "bigger" (the default) or "original".
const char* buffers_mode_name();
bool buffers_bigger();

// -1 auto, 0 off, 1 on, 2 all.
int show_all_setting();
void set_show_all(int setting);
bool show_all_items();
// Whether the world-item pass unhides items that the game's zones hid.
bool unhide_active();

// Hook timing runs while a frame-time recording does; the diagnostics register the question.
void set_timing_source(bool (*recording)());
bool timing_enabled();

// Nanoseconds the draw-distance hooks took, for the frame-time report. Never reset.
struct HookTiming {
    std::atomic<std::uint64_t> hook_total_ns{0};
    std::atomic<std::uint64_t> hook_calls{0};
    std::atomic<std::uint64_t> hook_max_ns{0};
    std::atomic<std::uint64_t> budget_total_ns{0};
    std::atomic<std::uint64_t> budget_max_ns{0};
};
HookTiming& hook_timing();

// Times one hook call from construction to destruction, when timing is on at its start.
class TimedHook {
public:
    TimedHook();
    ~TimedHook();
    TimedHook(const TimedHook&) = delete;
    TimedHook& operator=(const TimedHook&) = delete;

    bool timing() const { return timing_; }
    // Leaves time the hook spent in the game's own routine out of its time.
    void exclude(std::chrono::steady_clock::duration spent) { excluded_ += spent; }

private:
    bool timing_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::duration excluded_{};
};

} // namespace zanth::drawdist

// The names the graphics options first used for the buffers mode.
namespace zanth::dd {

inline bool is_mode_word(std::string_view text) {
    return drawdist::is_mode_word(text);
}
inline bool parse_far_mode(std::string_view text) {
    return drawdist::parse_buffers_mode(text);
}
inline void set_far_mode(std::string_view text) {
    drawdist::set_buffers_mode(text);
}
inline const char* far_mode_name() {
    return drawdist::buffers_mode_name();
}

} // namespace zanth::dd
