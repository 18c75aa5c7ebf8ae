/*
 * Keeps cheat switches as bits in two atomic masks, one for this run and one for the settings
 * file. Reads need no lock; set_cheat holds one while it updates both masks, saves, refreshes the
 * crash text and logs.
 */
#include "input/cheat_state.h"

#include "input/cheats.h"

#include <cstdio>

namespace zanth::cheats {

bool CheatState::parse_flag(std::string_view word) {
    for (int i = 0; i < kCheatCount; ++i) {
        if (word != cheat_entry(i).flag) continue;
        // Only the live bit is set: index 2 adds mask value 4.
        live_mask_.fetch_or(std::uint32_t{1} << i);
        return true;
    }
    return false;
}

bool CheatState::is_on(int index) const {
    // The unsigned cast keeps the shift within 0 to 31: index 33 reads bit 1.
    return (live_mask_.load() >> (static_cast<unsigned>(index) % 32)) & 1u;
}

std::string CheatState::on_list() const {
    std::string list;
    for (int i = 0; i < kListedCount; ++i) {
        if (!is_on(i)) continue;
        if (!list.empty()) list += ", ";
        list += cheat_entry(i).key;
    }
    return list;
}

void CheatState::set_cheat(int index, bool on) {
    std::lock_guard hold(lock_);
    if (!is_listed(index) || is_on(index) == on) return;
    const std::uint32_t bit = std::uint32_t{1} << index;
    if (on) {
        live_mask_.fetch_or(bit);
        stored_mask_.fetch_or(bit);
    } else {
        live_mask_.fetch_and(~bit);
        stored_mask_.fetch_and(~bit);
    }
    save_config();
    update_crash_summary();
    // Safe to call with the lock held, since it only loads the atomic mask.
    const std::string list = on_list();
    const std::string key(cheat_entry(index).key);
    std::printf("[zanth] cheats: %s %s (now on: %s)\n", key.c_str(), on ? "on" : "off",
                list.empty() ? "none" : list.c_str());
    std::fflush(stdout);
}

} // namespace zanth::cheats
