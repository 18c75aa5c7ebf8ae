// Stand-in until the mod system lands: it keeps the paths and ids it is given, finds no mods, loads
// none and exports nothing. Scanning says so once.
#include "mods/mod_manager.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace vexil::mods {

void ModManager::register_game(const std::string& mod_game_id) {
    games_.push_back(mod_game_id);
}

void ModManager::set_mods_json_path(std::filesystem::path path) {
    mods_json_path_ = std::move(path);
}

void ModManager::set_config_folder(std::filesystem::path path) {
    config_folder_ = std::move(path);
}

void ModManager::set_latest_game_mode(const std::string& mode) {
    latest_game_mode_ = mode;
}

std::vector<ModLoadFailure> ModManager::load_mods(const GameEntry&, const std::string&, std::uint8_t*,
                                                  std::uint32_t, std::uint32_t& bytes_used) {
    bytes_used = 0;
    return {};
}

ModManager& mod_manager() {
    static ModManager manager;
    return manager;
}

void scan_mods() {
    static std::once_flag noted;
    std::call_once(noted, [] {
        std::fprintf(stderr, "[zanth] stand-in: mods are not part of this build; none are scanned\n");
        std::fflush(stderr);
    });
}

void register_heap_exports() {}
void register_config_exports() {}
void register_hook_exports() {}

std::optional<ModDetails> mod_details(const std::string&) {
    return std::nullopt;
}

std::vector<ModDetails> list_mod_details(const std::string&) {
    return {};
}

bool is_mod_enabled(const std::string&) {
    return false;
}

bool is_mod_auto_enabled(const std::string&) {
    return false;
}

} // namespace vexil::mods
