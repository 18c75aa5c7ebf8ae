// "mods.json": the enabled mods, the load order and the game mode started last, as the background
// writer stores them and the scan reads them back.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace vexil::mods {

// Reads the file, or its ".bak" copy when the file cannot be opened or parsed. Each key is taken
// only when it has the right type: "enabled_mods" and "mod_order" as arrays of strings (one element
// of another type voids the whole key), "latest_game_mode" as a string (any other value makes it
// empty; an absent key leaves it). False, with nothing changed, when neither file holds a document.
bool read_mods_json(const std::filesystem::path& path, std::string& latest_game_mode,
                    std::unordered_set<std::string>& enabled_mods, std::vector<std::string>& mod_order);

// The document as it is written: the three keys, indented by 4, "enabled_mods" sorted so that equal
// states give equal files.
std::string mods_json_text(const std::string& latest_game_mode,
                           const std::unordered_set<std::string>& enabled_mods,
                           const std::vector<std::string>& mod_order);

// Replaces the file through ".temp" and keeps the previous one as ".bak". False, with the file as it
// was, when the copy cannot be opened or written whole.
bool write_mods_json(const std::filesystem::path& path, const std::string& latest_game_mode,
                     const std::unordered_set<std::string>& enabled_mods,
                     const std::vector<std::string>& mod_order);

} // namespace vexil::mods
