#include "gfx/border_fill.h"

#include "host/launch_options.h"

#include <atomic>
#include <cstdio>

namespace zanth::dledit {

namespace {
std::atomic<bool> g_fill{false};
} // namespace

void set_border_fill(bool fill) {
    const bool before = g_fill.exchange(fill);
    if (before != fill && launch_options().verbose) {
        std::printf("[zanth] border: %s\n", fill ? "fill" : "original");
        std::fflush(stdout);
    }
}

bool border_is_fill() {
    return g_fill.load();
}

// Stand-in until the border fill edit lands: nothing is rewritten.
void apply_border_fill(std::uint8_t*, std::uint32_t) {}

std::string crop_stats() {
    char text[260];
    std::snprintf(text, sizeof text,
                  "crop=%d crop_tasks=0 crop_scissors=0 crop_fills=0 crop_bands=0 crop_clips=0 crop_halves=0",
                  border_is_fill() ? 1 : 0);
    return text;
}

} // namespace zanth::dledit
