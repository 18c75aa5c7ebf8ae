// The runtime's settings folder and the stored copies of the player's ROMs in it, one per game id,
// named after the id with ".z64".
#pragma once

#include <filesystem>
#include <string>

namespace vexil {

void set_config_folder(std::filesystem::path folder);
std::filesystem::path get_config_folder();

// Checks every registered game's stored copy against its digest and records the ones that pass.
void check_stored_roms();
// Whether the game's stored copy passed a check in this process.
bool is_rom_valid(const std::string& game_id);
// Makes the game's stored copy the cartridge image when it matches its digest.
bool load_stored_rom(const std::string& game_id);

} // namespace vexil
