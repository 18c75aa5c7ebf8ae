/*
 * Keeps the cheat table, the menu texts and the process's single CheatState, and passes the free
 * functions on to that object. One index ties them together: it picks the row here and the bit in
 * the state's masks. `load_config` adds the file's bits to the live ones instead of replacing
 * them.
 */
#include "input/cheats.h"

#include "input/cheat_state.h"

namespace zanth::cheats {

namespace {

// Row order matters: the game writes use index 0 for unlock_levels and 1 to 3 for the game's own
// flags, so a moved row would switch another cheat.
constexpr CheatInfo kCheats[kCheatCount] = {
    {"unlock_levels", "--unlock-levels", "Unlock All Levels"},
    {"perfect_balance", "--perfect-balance", "Perfect Balance"},
    {"slow_motion", "--slow-motion", "Slow Motion"},
    {"skip_to_restart", "--skip-to-restart", "Skip to Restart"},
    {"always_special", "--always-special", "Always Special"},
};

constexpr std::string_view kDescriptions[kListedCount] = {
    "Every course can be picked in SELECT COURSE (career, free skate, single session), also the ones "
    "that need medals. Takes effect when the cursor moves.",
    "Grinds never lose balance (the game's own cheat). Takes effect at once.",
    "The game runs at half speed (the game's own cheat). Takes effect at once.",
    "The pause menu gets the game's restart-point entry: jump to any start point of the level. Takes "
    "effect the next time you pause.",
};

// Made before main, so that the crash handler never is the one to construct it.
CheatState g_state;

} // namespace

const CheatInfo& cheat_entry(int index) {
    // Not range-checked: the caller keeps the index within 0 to 4.
    return kCheats[index];
}

bool is_listed(int index) {
    return index >= 0 && index < kListedCount;
}

std::string_view description(int index) {
    // Index 4 has a row in `kCheats` but no text, so the test must come before the array access.
    return is_listed(index) ? kDescriptions[index] : std::string_view{};
}

CheatState& state() {
    return g_state;
}

bool parse_flag(std::string_view word) {
    return state().parse_flag(word);
}

bool is_on(int index) {
    return state().is_on(index);
}

std::string on_list() {
    return state().on_list();
}

void set_cheat(int index, bool on) {
    state().set_cheat(index, on);
}

void load_config(const std::filesystem::path& settings_folder) {
    state().load_config(settings_folder);
}

const char* crash_summary() {
    return state().crash_summary();
}

} // namespace zanth::cheats
