// Cheats: test aids that change the running game by writing its memory. Each is off by default; its
// command-line flag turns it on for one run, "cheats.cfg" in the settings folder keeps it on across
// runs, and the settings menu and the control console change it through `set_cheat`. Cheats are host
// state only: nothing of them goes into the game's saves.
#pragma once

#include "vexil/context.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zanth::cheats {

struct CheatInfo {
    std::string_view key;   // name in "cheats.cfg", in the "on" list and in the control console
    std::string_view flag;  // command-line flag
    std::string_view label; // title in the settings menu
};

constexpr int kCheatCount = 5;
// Cheats 0 to 3 are this game's; the fifth row names one it lacks.
constexpr int kListedCount = 4;

// Row 0 to 4 of the cheat table; the index is also the cheat's bit number.
const CheatInfo& cheat_entry(int index);

// Whether this game has the cheat: indexes 0 to 3.
bool is_listed(int index);

// The settings menu's text for a listed cheat; empty for any other index.
std::string_view description(int index);

// The process's cheats, as CheatState (cheat_state.h) describes them.
bool parse_flag(std::string_view word);
bool is_on(int index);
std::string on_list();
void set_cheat(int index, bool on);
void load_config(const std::filesystem::path& settings_folder);
const char* crash_summary();

// The per-read game writes, from the host's poll callback on the game thread that starts a
// controller read; `rdram` is null until the game boots, and then nothing is written.
void apply_frame(std::uint8_t* rdram);

// Whether a course number (a0, as an unsigned 32-bit value) is one unlock_levels opens: true with that
// cheat on and a course below 10. Entry 93 does not ask it: it reads the game's cursor, not a0.
bool course_open(std::uint8_t* rdram, vexil_context* ctx);

// Hands entry 93 to the runtime's host table. Called once at start-up.
void install_hooks();

} // namespace zanth::cheats

namespace zanth {

// Entry 93, at the entry of the game's CourseSelect_UpdateLock: with unlock_levels on and the cursor at
// course 0 to 8, opens the course under the cursor and answers 1 (the routine returns at once); else 0,
// and the game's routine runs. The registers are not read.
std::int32_t zanth_unlock_course(std::uint8_t* rdram, vexil_context* ctx);

} // namespace zanth
