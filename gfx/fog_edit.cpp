#include "gfx/fog_edit.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace zanth::dledit {

namespace {

constexpr const char* kModeNames[] = {"original", "soft", "off"};

std::atomic<int> g_mode{0};
std::atomic<float> g_start{0.7f};

} // namespace

bool valid_fog_mode(std::string_view text) {
    return text == "original" || text == "soft" || text == "off";
}

void set_fog_mode(std::string_view text, float start) {
    g_mode.exchange(text == "soft" ? 1 : text == "off" ? 2 : 0);
    if (start > 0.0f && start < 1.0f) g_start.exchange(start);
}

const char* fog_mode_name() {
    return kModeNames[std::clamp(g_mode.load(), 0, 2)];
}

// Stand-in until the fog edit lands: the game's fog commands are left alone.
void apply_fog(std::uint8_t*, std::uint32_t) {}

std::string fog_stats() {
    char text[200];
    std::snprintf(text, sizeof text,
                  "fog=%s start=%.2f tasks=0 found=0 edits=0 dirty=0 outstanding=0 walks=0", fog_mode_name(),
                  static_cast<double>(g_start.load()));
    return std::string(text) + " last: ";
}

} // namespace zanth::dledit
