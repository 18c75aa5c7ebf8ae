// Stand-in until ROM selection lands: it reads and checks stored copies but neither takes in a ROM
// file nor removes a damaged copy; it says so once when a check fails.
#include "runtime/stored_roms.h"

#include "runtime/cartridge_image.h"
#include "runtime/game_registry.h"

#include <xxhash.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <vector>

namespace vexil {

namespace {

std::mutex folder_mutex;
std::filesystem::path config_folder;
std::mutex valid_mutex;
std::set<std::string> valid_roms;

std::vector<std::uint8_t> read_stored_copy(const std::string& game_id) {
    std::ifstream file(get_config_folder() / (game_id + ".z64"), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool matches(const GameEntry& entry, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) {
        return false;
    }
    if (XXH3_64bits(bytes.data(), bytes.size()) == entry.rom_hash) {
        return true;
    }
    static std::once_flag noted;
    std::call_once(noted, [] {
        std::fprintf(stderr, "[zanth] stand-in: a stored ROM copy that fails its check is kept\n");
        std::fflush(stderr);
    });
    return false;
}

} // namespace

void set_config_folder(std::filesystem::path folder) {
    std::lock_guard lock(folder_mutex);
    config_folder = std::move(folder);
}

std::filesystem::path get_config_folder() {
    std::lock_guard lock(folder_mutex);
    return config_folder;
}

void check_stored_roms() {
    for (const GameEntry* entry : registered_games()) {
        if (matches(*entry, read_stored_copy(entry->game_id))) {
            std::lock_guard lock(valid_mutex);
            valid_roms.insert(entry->game_id);
        }
    }
}

bool is_rom_valid(const std::string& game_id) {
    std::lock_guard lock(valid_mutex);
    return valid_roms.contains(game_id);
}

bool load_stored_rom(const std::string& game_id) {
    const GameEntry* entry = find_game(game_id);
    if (entry == nullptr) {
        return false;
    }
    std::vector<std::uint8_t> bytes = read_stored_copy(game_id);
    if (!matches(*entry, bytes)) {
        return false;
    }
    set_rom_contents(std::move(bytes));
    return true;
}

} // namespace vexil
