#include "input/name_entry.h"

#include "host/stats.h"

#include <atomic>
#include <cstdio>

namespace zanth::input {

namespace {
std::atomic<std::uint64_t> name_entry_frame{0};
} // namespace

std::uint64_t note_name_entry() {
    const std::uint64_t before = name_entry_frame.exchange(stats().game_frames.load() + 1);
    if (before == 0) {
        std::printf("[zanth] name entry screen is running: the left stick / arrow keys act as the D-pad "
                    "there\n");
        std::fflush(stdout);
    }
    return before;
}

} // namespace zanth::input
