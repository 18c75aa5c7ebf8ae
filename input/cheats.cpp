#include "input/cheats.h"

#include <atomic>
#include <cstdint>

namespace zanth::cheats {

namespace {

constexpr CheatInfo kCheats[kCheatCount] = {
    {"unlock_levels", "--unlock-levels", "Unlock All Levels"},
    {"perfect_balance", "--perfect-balance", "Perfect Balance"},
    {"slow_motion", "--slow-motion", "Slow Motion"},
    {"skip_to_restart", "--skip-to-restart", "Skip to Restart"},
    {"always_special", "--always-special", "Always Special"},
};

// Bit i set: cheat i is on now. Game threads read it without a lock.
std::atomic<uint32_t> g_live_mask{0};

} // namespace

const CheatInfo& cheat_entry(int index) {
    return kCheats[index];
}

bool parse_flag(std::string_view word) {
    for (int i = 0; i < kCheatCount; ++i) {
        if (word == kCheats[i].flag) {
            g_live_mask.fetch_or(uint32_t{1} << i);
            return true;
        }
    }
    return false;
}

bool is_on(int index) {
    return (g_live_mask.load() >> (index % 32)) & 1u;
}

} // namespace zanth::cheats
