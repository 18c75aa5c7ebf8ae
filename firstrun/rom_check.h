// The verdict on one ROM file and the report text shown to the player: whether it is a
// dump this build runs and, if not, why, what the file is, and what the build runs.
#pragma once

#include "gamedata/rom_identity.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zanth {

enum class RomCheckResult : uint32_t {
    ok = 0,
    read_error = 1,
    not_a_rom = 2,
    not_zanth1 = 3,
    wrong_version = 4, // this game by its header, but a dump no row knows
    no_recipe = 5,     // a known edition this build cannot run
};

struct RomCheck {
    uint32_t status =
        1; // 0 runnable, 1 unreadable, 2 not a ROM, 3 another game, 5 this game but not runnable
    RomCheckResult result = RomCheckResult::read_error;
    RomIdentity identity;
    const VersionInfo* version = nullptr; // set only for `ok`
    std::string text;
};

// Identifies the file at `path` and builds its report.
RomCheck rom_report(const std::filesystem::path& path, EditionTable table = editions());

// The report for an identification already made of the file at `path`.
RomCheck rom_check_for(const RomIdentity& identity, const std::filesystem::path& path,
                       EditionTable table = editions());

// One sentence per `status` value, with the game's title.
const std::string& rom_result_text(uint32_t status);

// The first-run page that shows a result ("rom_ok", "rom_read_error", ...).
std::string_view rom_check_page_id(RomCheckResult result);

} // namespace zanth
