// Taking in a ROM file that the player chose for a registered game: its byte order is made big-endian,
// its digest checked against the game's, and on a match it becomes the game's stored copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vexil {

enum class RomValidationResult : std::uint32_t {
    Good = 0,              // digest matched; the copy was written
    FailedToOpen = 1,      // the file could not be read, is empty or is too large
    NotARom = 2,           // the first four bytes match no byte order
    IncorrectRom = 3,      // digest and header name differ
    IncorrectVersion = 5,  // digest differs, header name matches (or the game names none)
    GameNotRegistered = 6, // no game with that id
};

// The stored copy is written through a temporary file and a rename, so a failed or interrupted write
// never leaves a damaged copy. The result does not say whether that write succeeded: the caller checks
// the copy afterwards (check_stored_roms, is_rom_valid).
RomValidationResult select_rom(const std::filesystem::path& rom_file, const std::string& game_id);

} // namespace vexil
