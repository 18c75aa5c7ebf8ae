/*
 * Holds the switches and counters that the per-task anchoring reads and updates, and turns them
 * into text. Options arrive through set_flags, set_mode and parse_option, and begin_task reads the
 * main switches at the start of a task. The values are atomics, so they can be changed or reported
 * while the graphics thread runs. Each is loaded separately, so a report taken during a task may
 * mix older and newer counts.
 */
#include "gfx/hud_anchoring.h"

#include "gfx/hud_scan.h"
#include "lumara/frame/widescreen_flags.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zanth::hud {

namespace {
std::atomic<bool> g_enabled{false};
std::atomic<bool> g_split_enabled{false};
std::atomic<bool> g_split_wide{true};
// Holds a bare pointer, so the text it points to must live as long as the program.
std::atomic<const char*> g_mode{"expand"};
} // namespace

std::atomic<int> debug_level{0};
std::atomic<int> rect_log_level{0};
std::atomic<int> forced_anchor{-1};
Statistics statistics;

// The second argument feeds split_enabled(), not split_wide(), which set_mode alone sets;
// begin_task needs both to be true for split handling.
void set_flags(bool anchoring, bool wide) {
    g_enabled.store(anchoring);
    g_split_enabled.store(wide);
}

bool is_on() {
    return g_enabled.load();
}

bool split_enabled() {
    return g_split_enabled.load();
}

bool supported() {
    return true;
}

// Text other than "original" or "16:9" is reported as "expand". The mode only labels the
// statistics; the second argument is what affects placement.
void set_mode(std::string_view hud_option, bool split_wide) {
    // The statistics read the text from another thread: only these literals are ever stored.
    const char* mode = hud_option == "original" ? "original" : hud_option == "16:9" ? "16:9" : "expand";
    g_mode.store(mode);
    g_split_wide.store(split_wide);
}

bool split_wide() {
    return g_split_wide.load();
}

bool parse_option(int count, const char* const* words, int& index) {
    // A word with nothing after it is refused before it is compared, so an option without its
    // value returns false.
    if (index + 1 >= count) return false;
    const char* word = words[index];
    const char* value = words[index + 1];
    if (std::strcmp(word, "--hud-debug") == 0) {
        // Text that is not a number becomes 0, which leaves the output off.
        debug_level.store(std::atoi(value));
    } else if (std::strcmp(word, "--hud-rects") == 0) {
        rect_log_level.store(std::atoi(value));
    } else if (std::strcmp(word, "--hud-force") == 0) {
        const std::string_view v = value;
        // An unknown name gives -1, which clears the forcing rather than failing.
        forced_anchor.store(v == "left" ? anchor_left : v == "centre" ? anchor_centre : v == "right" ? anchor_right : -1);
    } else {
        return false;
    }
    // Leaves the index on the value, so a caller's own loop step moves on to the next option.
    ++index;
    return true;
}

std::string stats() {
    const Statistics& s = statistics;
    auto n = [](const Statistics::Counter& c) { return static_cast<unsigned long long>(c.load()); };
    char text[400];
    // The size limit makes snprintf cut text that is too long instead of writing past the buffer.
    std::snprintf(text, sizeof text,
                  "mode=%s supported=%d tasks_anchored=%llu groups left=%llu centre=%llu right=%llu "
                  "overlay_tasks=%llu last_task left=%llu centre=%llu right=%llu fills left=%llu centre=%llu "
                  "right=%llu enabled=%d split_enabled=%d",
                  g_mode.load(), supported() ? 1 : 0, n(s.tasks_anchored), n(s.groups[anchor_left]),
                  n(s.groups[anchor_centre]), n(s.groups[anchor_right]), n(s.overlay_tasks),
                  n(s.last_task[anchor_left]), n(s.last_task[anchor_centre]), n(s.last_task[anchor_right]),
                  n(s.fills[anchor_left]), n(s.fills[anchor_centre]), n(s.fills[anchor_right]), is_on() ? 1 : 0,
                  split_enabled() ? 1 : 0);
    return text;
}

std::string split_stats() {
    const Statistics& s = statistics;
    // Views, fills and bands come from the renderer's own counters, and the rest from the
    // anchoring statistics.
    const widescreen::RendererCounters& r = widescreen::renderer_counters;
    auto n = [](const Statistics::Counter& c) { return static_cast<unsigned long long>(c.load()); };
    char text[300];
    std::snprintf(text, sizeof text,
                  "wide=%d views=%llu fills=%llu hud_tasks=%llu groups q0=%llu q1=%llu q2=%llu q3=%llu q4=%llu "
                  "centred=%llu kept=%llu bands=%llu",
                  split_wide() ? 1 : 0, n(r.views), n(r.fills), n(s.hud_tasks), n(s.quarters[0]), n(s.quarters[1]),
                  n(s.quarters[2]), n(s.quarters[3]), n(s.quarters[4]), n(s.centred), n(s.kept), n(r.bands));
    return text;
}

} // namespace zanth::hud
