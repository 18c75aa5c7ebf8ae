#include "input/cheats.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace zanth::cheats {

namespace {

constexpr CheatInfo kCheats[kCheatCount] = {
    {"unlock_levels", "--unlock-levels", "Unlock All Levels"},
    {"perfect_balance", "--perfect-balance", "Perfect Balance"},
    {"slow_motion", "--slow-motion", "Slow Motion"},
    {"skip_to_restart", "--skip-to-restart", "Skip to Restart"},
    {"always_special", "--always-special", "Always Special"},
};

constexpr int kListedCount = 4;

// Bit i set: cheat i is on now. Game threads read it without a lock.
std::atomic<uint32_t> g_live_mask{0};
// Serialises changes through set_cheat, so that each log line names the list it made.
std::mutex g_change_mutex;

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

bool is_listed(int index) {
    return index >= 0 && index < kListedCount;
}

void set_cheat(int index, bool on) {
    std::lock_guard lock(g_change_mutex);
    if (!is_listed(index) || is_on(index) == on) return;
    const uint32_t bit = uint32_t{1} << index;
    if (on) {
        g_live_mask.fetch_or(bit);
    } else {
        g_live_mask.fetch_and(~bit);
    }
    const std::string list = on_list();
    std::printf("[zanth] cheats: %.*s %s (now on: %s)\n", static_cast<int>(kCheats[index].key.size()),
                kCheats[index].key.data(), on ? "on" : "off", list.empty() ? "none" : list.c_str());
    std::fflush(stdout);
}

std::string on_list() {
    std::string list;
    for (int i = 0; i < kListedCount; ++i) {
        if (!is_on(i)) continue;
        if (!list.empty()) list += ", ";
        list += kCheats[i].key;
    }
    return list;
}

} // namespace zanth::cheats
