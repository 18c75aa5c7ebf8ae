/*
 * Looks up page ids and titles by check result in one fixed table.
 */
#include "firstrun/rom_pages.h"

#include <array>

namespace zanth::firstrun {

namespace {

struct RomPage {
    std::string_view id;
    std::string_view title;
};

// Indexed by the check result; anything outside 1..5 is a good ROM.
constexpr std::array<RomPage, 6> rom_pages{{
    {"rom_ok", ""},
    {"rom_read_error", "That file could not be read"},
    {"rom_not_a_rom", "That is not an N64 ROM"},
    {"rom_not_zanth1", "That is a different game"},
    {"rom_wrong_version", "That version is not supported"},
    {"rom_no_recipe", "That version is not supported yet"},
}};

// Result 4 gives "rom_wrong_version", while -1 or 6 falls back to row 0. A new result needs a row
// at its own index and a higher bound here, or it would show as "rom_ok".
const RomPage& page_of(int result) {
    return rom_pages[result >= 1 && result <= 5 ? static_cast<size_t>(result) : 0];
}

} // namespace

std::string_view rom_page_id(int result) {
    return page_of(result).id;
}

std::string_view rom_page_title(int result) {
    return page_of(result).title;
}

} // namespace zanth::firstrun
