#include "gfx/hud_anchoring.h"

#include <atomic>

namespace zanth::hud {

namespace {
std::atomic<bool> g_enabled{false};
std::atomic<bool> g_split_enabled{false};
} // namespace

void set_flags(bool anchoring, bool wide) {
    g_enabled.exchange(anchoring);
    g_split_enabled.exchange(wide);
}

bool is_on() {
    return g_enabled.load();
}

bool supported() {
    return true;
}

} // namespace zanth::hud
