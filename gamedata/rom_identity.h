// Identification of a ROM file against an edition table: byte order, digests, header
// fields and the matching rows.
#pragma once

#include "gamedata/editions.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zanth {

// Files above this size count as readable but are never read: no dump is that large.
inline constexpr uint64_t max_rom_file_size = 0x5000000;

struct RomIdentity {
    bool is_rom = false;     // the byte order was recognised
    bool readable = false;   // opened and read (also set for a file too large to read)
    std::string header_name; // raw header bytes: print through `printable_text`
    char game_code[5] = {};
    uint8_t revision = 0;
    uint64_t rom_xxh3 = 0;
    char sha1[41] = {};
    const VersionInfo* by_digest = nullptr;
    const VersionInfo* by_header = nullptr;
    bool same_game = false;
};

// The header's 20-byte name field with trailing spaces and NUL bytes removed.
std::string header_name(const uint8_t* name_field);

// Reads and identifies the file at `path`. Never fails: the flags say how far it came.
RomIdentity identify_rom(const std::filesystem::path& path, EditionTable table = editions());

// Identifies an image already in memory, in the file's byte order; `image` is turned
// into the padded big-endian image when its byte order is recognised.
RomIdentity identify_image(std::vector<uint8_t>& image, EditionTable table = editions());

std::string_view region_name(const RomIdentity& identity);

} // namespace zanth
