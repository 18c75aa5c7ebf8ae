/*
 * Keeps the draw-distance state in process-wide variables, mostly atomics that readers load
 * without a lock. set_mode turns a mode word into a factor and writes target, ceiling and factor
 * in use within one governor-locked section; later adjustments go through the store functions
 * under that same lock. note_change marks a change by raising the generation and restarting the
 * settle count, which take_settle then counts down. Separately, TimedHook adds the duration of
 * hook calls to shared counters while a recording runs.
 */
#include "gfx/draw_distance_settings.h"

#include "gfx/atomic_max.h"

#include <algorithm>
#include <cstdio>

namespace zanth::drawdist {

namespace {

std::mutex mode_lock;           // guards mode_text only
std::string mode_text = "full"; // always one of the four mode words
std::atomic<bool> mode_logged{false};

std::mutex governor;
std::atomic<bool> full_flag{true};
// These starting factors match the "full" mode text, so the state agrees with itself before any
// call to set_mode.
std::atomic<float> target_factor{64.0f};
std::atomic<float> ceiling_factor{64.0f};
std::atomic<float> in_use{64.0f};
std::atomic<float> lowest{64.0f};
std::atomic<float> ratio{1.0f};
std::atomic<float> base_far{0.0f};
std::atomic<int> show_all{-1};
std::atomic<bool> bigger_buffers{true};
std::atomic<float> margin{1.0f};
std::atomic<std::uint64_t> settings_generation{0};
int settle = 0; // guarded by the governor lock

std::atomic<bool (*)()> timing_source{nullptr};

} // namespace

bool is_mode_word(std::string_view text) {
    return text == "original" || text == "2x" || text == "4x" || text == "full" || text == "far" ||
           text == "max";
}

std::string_view canonical_mode(std::string_view text) {
    if (text == "far") return "2x";
    if (text == "max") return "4x";
    return text;
}

float mode_factor(std::string_view mode) {
    if (mode == "2x") return 2.0f;
    if (mode == "4x") return 4.0f;
    if (mode == "full") return 64.0f;
    return 1.0f;
}

void set_mode(std::string_view text) {
    if (!is_mode_word(text)) return;
    // This views either a literal or the caller's text, so it is used only within this call;
    // mode_text keeps its own copy.
    const std::string_view mode = canonical_mode(text);
    {
        // The block releases this lock before the governor lock is taken, so the two are not held
        // together.
        std::lock_guard<std::mutex> lock(mode_lock);
        mode_text = mode;
    }
    const float factor = mode_factor(mode);
    {
        std::lock_guard<std::mutex> lock(governor);
        full_flag.store(mode == "full");
        target_factor.store(factor);
        ceiling_factor.store(factor);
        // set_factor_in_use would lock the governor mutex a second time, which a std::mutex does
        // not allow.
        store_factor_in_use(factor);
        note_change();
    }
    // A start in "original" stays quiet; once the line was printed every change is shown.
    if (factor > 1.0f || mode_logged.load()) {
        // The length is passed along because a string_view need not end in a null character.
        std::printf("[zanth] draw distance: %.*s (far plane x%.1f%s)\n", static_cast<int>(mode.size()),
                    mode.data(), static_cast<double>(factor), "");
        std::fflush(stdout);
        mode_logged.store(true);
    }
}

std::string mode_name() {
    std::lock_guard<std::mutex> lock(mode_lock);
    return mode_text;
}

std::mutex& governor_lock() {
    return governor;
}

void note_change() {
    settings_generation.fetch_add(1);
    // Set rather than added to: two changes in a row leave 3, not 6, so the count restarts at the
    // latest change.
    settle = 3;
}

void store_factor_in_use(float factor) {
    in_use.store(factor);
    if (factor < lowest.load()) lowest.store(factor);
}

void set_factor_in_use(float factor) {
    std::lock_guard<std::mutex> lock(governor);
    store_factor_in_use(factor);
    note_change();
}

bool supported() {
    return true;
}

float factor_in_use() {
    return supported() ? in_use.load() : 1.0f;
}

float target() {
    return target_factor.load();
}

void store_target(float factor) {
    target_factor.store(factor);
}

void store_ceiling(float factor) {
    ceiling_factor.store(factor);
}

float ceiling() {
    return ceiling_factor.load();
}

float lowest_in_use() {
    return lowest.load();
}

void reset_lowest_in_use() {
    // 64 is the largest factor a mode gives, so any smaller factor stored afterwards replaces it.
    lowest.store(64.0f);
}

bool extended() {
    // The small allowance keeps a target that rounding left just above 1 from counting as
    // extended.
    return target_factor.load() > 1.0001f;
}

bool full() {
    return full_flag.load();
}

std::uint64_t generation() {
    return settings_generation.load();
}

int settle_count() {
    std::lock_guard<std::mutex> lock(governor);
    return settle;
}

bool take_settle() {
    // After a change this answers true three times, then false until the next one. The count is a
    // plain int, so the lock is what protects it.
    if (settle <= 0) return false;
    --settle;
    return true;
}

float load_margin() {
    return margin.load();
}

void set_load_margin(float value) {
    margin.store(value);
}

float applied_ratio() {
    return ratio.load();
}

void set_applied_ratio(float value) {
    ratio.store(std::max(value, 1.0f));
}

float base_far_seen() {
    return base_far.load();
}

void set_base_far_seen(float far) {
    base_far.store(far);
}

bool parse_buffers_mode(std::string_view text) {
    return text == "original" || text == "bigger";
}

void set_buffers_mode(std::string_view text) {
    if (parse_buffers_mode(text)) bigger_buffers.store(text == "bigger");
}

const char* buffers_mode_name() {
    return bigger_buffers.load() ? "bigger" : "original";
}

bool buffers_bigger() {
    return bigger_buffers.load();
}

int show_all_setting() {
    return show_all.load();
}

void set_show_all(int setting) {
    show_all.store(setting);
}

bool show_all_items() {
    return show_all.load() == 2;
}

bool unhide_active() {
    const int setting = show_all.load();
    // An explicit setting wins over the mode; only a negative one falls through to the automatic
    // rule.
    if (setting >= 0) return setting != 0;
    // The automatic rule needs the ceiling to be practically at the target: with a target of 64 it
    // must be at least 63.936, so a ceiling lowered to 48 turns unhiding off.
    return full_flag.load() && supported() && ceiling_factor.load() >= 0.999f * target_factor.load();
}

void set_timing_source(bool (*recording)()) {
    timing_source.store(recording);
}

bool timing_enabled() {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces the source in between.
    bool (*recording)() = timing_source.load();
    return recording != nullptr && recording();
}

HookTiming& hook_timing() {
    // Created on first use, which C++ makes thread-safe, and shared by all timers.
    static HookTiming timing;
    return timing;
}

TimedHook::TimedHook() : timing_(timing_enabled()) {
    if (timing_) start_ = std::chrono::steady_clock::now();
}

TimedHook::~TimedHook() {
    // Follows the answer taken at construction, so a hook already running when a recording starts
    // is left out.
    if (!timing_) return;
    // A hook that took 10 ms with 4 ms excluded counts as 6 ms. The excluded time must lie within
    // the hook's own span, because the result is cast to unsigned.
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start_ - excluded_);
    const auto ns = static_cast<std::uint64_t>(elapsed.count());
    HookTiming& timing = hook_timing();
    timing.hook_total_ns.fetch_add(ns);
    timing.hook_calls.fetch_add(1);
    raise_max(timing.hook_max_ns, ns);
}

} // namespace zanth::drawdist
