// One row of the built-in table of known editions: identity, code class and the
// layout of the main code image in the ROM and in guest memory.
#pragma once

#include <cstdint>
#include <string_view>

namespace zanth {

struct VersionInfo {
    std::string_view short_id; // --version value; recipe digest key "xxh3." + short_id
    std::string_view game_id;  // 16-character long id; names the stored ROM copy and saves
    std::string_view title;
    std::string_view header_name; // the ROM header's 20-character internal name
    std::string_view short_title;
    char game_code[5]; // cartridge game code; the fourth character is the region
    uint8_t revision;
    std::string_view sha1; // 40 lower-case hex digits of the big-endian image
    std::string_view md5;
    uint64_t rom_xxh3; // XXH3-64 (seed 0) of the big-endian image: the edition's identity
    uint64_t rom_size;
    std::string_view code_class; // names the game library and the recipe folder
    uint32_t tv_type;            // 0 PAL, 1 NTSC, 2 MPAL
    uint32_t disabled;           // non-zero: not runnable
    std::string_view previous_id;
    uint32_t boot_entry;
    uint32_t main_vram;
    uint32_t main_size;
    uint32_t main_rom;    // where the main image starts in the ROM and in the code blob
    uint32_t chunk_table; // ROM offset of the main image's chunk table
    uint32_t game_entry;
    std::string_view mod_game_id; // the id mods name the game by; empty: the edition loads no mods
};

} // namespace zanth
