/*
 * Checks a ROM file picked by the player and stores it for a registered game. The steps build on
 * each other: the game must be known, the file readable and its byte order recognised before the
 * digest can be compared. Only a matching image is written to the stored path, in big-endian
 * order.
 */
#include "runtime/rom_selection.h"

#include "gamedata/byte_order.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "runtime/game_registry.h"
#include "runtime/rom_file.h"
#include "runtime/stored_roms.h"

#include <xxhash.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace vexil {

namespace {

constexpr std::size_t header_name_offset = 0x20;

// The header name from byte 0x20 against the game's, over the game's name's length. A file too short
// to hold the whole name cannot carry it.
bool header_name_matches(const std::vector<std::uint8_t>& image, const std::string& internal_name) {
    if (image.size() < header_name_offset + internal_name.size()) return false;
    const std::string_view header(reinterpret_cast<const char*>(image.data()) + header_name_offset,
                                  internal_name.size());
    return header == internal_name;
}

} // namespace

RomValidationResult select_rom(const std::filesystem::path& rom_file, const std::string& game_id) {
    const GameEntry* game = find_game(game_id);
    if (game == nullptr) return RomValidationResult::GameNotRegistered;
    std::vector<std::uint8_t> image = read_rom_file(rom_file);
    if (image.empty()) return RomValidationResult::FailedToOpen;
    const int byte_order = zanth::detect_byte_order(image);
    if (byte_order < 0) return RomValidationResult::NotARom;
    // Must come before the digest and the header check, since both work on big-endian bytes; the
    // same dump then gives the same digest in whichever recognised order it was saved.
    zanth::to_big_endian(image, byte_order);

    if (XXH3_64bits(image.data(), image.size()) != game->rom_hash) {
        // The image is refused either way; the header name only decides which reason is given.
        // With no name to compare, the answer is IncorrectVersion.
        return game->internal_name.empty() || header_name_matches(image, game->internal_name)
                   ? RomValidationResult::IncorrectVersion
                   : RomValidationResult::IncorrectRom;
    }
    const std::filesystem::path stored = stored_rom_path(game_id);
    // A failed write is reported on standard error only, and the result stays Good because it
    // speaks for the chosen file.
    if (!zanth::platform::replace_file(
            stored, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()))) {
        std::fprintf(stderr, "[zanth] could not write the stored ROM %s\n",
                     zanth::platform::path_to_utf8(stored).c_str());
    }
    return RomValidationResult::Good;
}

} // namespace vexil
