// The runtime's settings folder and the stored copies of the player's ROMs in it, one per game id,
// named after the id with ".z64" and always in big-endian order. A copy that fails its digest check is
// deleted, so the player is asked for the ROM again.
#pragma once

#include <filesystem>
#include <string>

namespace vexil {

struct GameEntry;

void set_config_folder(std::filesystem::path folder);
std::filesystem::path get_config_folder();

// "<settings folder>/<game id>.z64".
std::filesystem::path stored_rom_path(const std::string& game_id);

// Whether the game's stored copy matches its digest; a copy that does not is deleted.
bool check_stored_rom(const GameEntry& entry);
// Checks every registered game's stored copy and records the ones that pass.
void check_stored_roms();
// Whether the game's stored copy passed a check in this process.
bool is_rom_valid(const std::string& game_id);
// Makes the game's stored copy the cartridge image when it matches its digest; a copy that does not is
// deleted and the result is false.
bool load_stored_rom(const std::string& game_id);

} // namespace vexil
