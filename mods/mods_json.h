// "mods.json": the enabled mods, the load order and the game mode started last, as the background
// writer stores them and the scan reads them back.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vexil::mods {

// What reading the mod list found.
struct ModsJsonRead {
    bool read = false;        // a document was taken, from the file or from its ".bak" copy
    bool from_backup = false; // it came from the ".bak" copy
    // The copies that are there but hold no mod list, each with why: damaged JSON, no JSON object, a
    // list key that is no array of strings, not a regular file, not readable.
    std::vector<std::pair<std::filesystem::path, std::string>> unreadable;
};

// Reads the file, or its ".bak" copy when the file is missing or holds no mod list. A copy whose
// "enabled_mods" or "mod_order" is there but no array of strings (one element of another type is
// enough) holds no mod list, as a damaged one. "latest_game_mode" is taken as a string (any other
// value makes it empty; an absent key leaves it). Nothing changes when neither copy holds a mod list.
ModsJsonRead read_mods_json(const std::filesystem::path& path, std::string& latest_game_mode,
                            std::unordered_set<std::string>& enabled_mods,
                            std::vector<std::string>& mod_order);

// The document as it is written: the three keys, indented by 4, "enabled_mods" sorted so that equal
// states give equal files.
std::string mods_json_text(const std::string& latest_game_mode,
                           const std::unordered_set<std::string>& enabled_mods,
                           const std::vector<std::string>& mod_order);

// Replaces the file through ".temp" and keeps the previous one as ".bak" (stored_file.h). False, with
// the file as it was and the failure named on standard error, when that fails.
bool write_mods_json(const std::filesystem::path& path, const std::string& latest_game_mode,
                     const std::unordered_set<std::string>& enabled_mods,
                     const std::vector<std::string>& mod_order);

} // namespace vexil::mods
