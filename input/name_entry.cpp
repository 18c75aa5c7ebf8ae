/*
 * Stamps the game's frame counter whenever the name-entry screen runs and judges from the stamp's
 * age whether it still does.
 */
#include "input/name_entry.h"

#include "host/stats.h"

#include <atomic>
#include <cstdio>

namespace zanth::input {

namespace {
std::atomic<std::uint64_t> g_stamp{0};
} // namespace

std::uint64_t note_name_entry() {
    const std::uint64_t before = g_stamp.exchange(stats().game_frames.load() + 1);
    if (before == 0) {
        std::printf("[zanth] name entry screen is running: the left stick / arrow keys act as the D-pad "
                    "there\n");
        std::fflush(stdout);
    }
    return before;
}

bool name_entry_active() {
    const std::uint64_t stamp = g_stamp.load();
    // Noted on frame 100, the stamp is 101, and frames up to 105 still count.
    return stamp != 0 && stats().game_frames.load() <= stamp + 4;
}

} // namespace zanth::input
