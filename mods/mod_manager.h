// The mod manager as the runtime's start and game start use it: games mods may target, the mod list's
// paths, scanning, loading at game start and the details of opened mods. One instance for the whole
// process; every call into it is made under the runtime's mod-manager mutex.
#pragma once

#include "runtime/mod_system.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexil::mods {

class ModManager {
public:
    void register_game(const std::string& mod_game_id);
    void set_mods_json_path(std::filesystem::path path);
    void set_config_folder(std::filesystem::path path);
    void set_latest_game_mode(const std::string& mode);
    // Loads the enabled mods of the entry's mod game id from `first_free` on; `bytes_used` receives the
    // guest bytes they took. An empty list means success.
    std::vector<ModLoadFailure> load_mods(const GameEntry& entry, const std::string& game_mode,
                                          std::uint8_t* rdram, std::uint32_t first_free,
                                          std::uint32_t& bytes_used);

private:
    std::vector<std::string> games_;
    std::filesystem::path mods_json_path_;
    std::filesystem::path config_folder_;
    std::string latest_game_mode_;
};

// The one instance, created before main.
ModManager& mod_manager();

// Opens every mod in the settings folder's "mods" folder (under the mod-manager mutex).
void scan_mods();
// Register the mod interface's exports.
void register_heap_exports();
void register_config_exports();
void register_hook_exports();

std::optional<ModDetails> mod_details(const std::string& mod_id);
// Opened mods in load order; all of them when `mod_game_id` is empty.
std::vector<ModDetails> list_mod_details(const std::string& mod_game_id);
bool is_mod_enabled(const std::string& mod_id);
bool is_mod_auto_enabled(const std::string& mod_id);

// Hands this mod system to the runtime (once, before the runtime starts or games are registered).
void install_into_runtime();

} // namespace vexil::mods
