/*
 * Finds, checks and loads the ROM copies kept in the settings folder. Each check reads the whole
 * file and compares its XXH3 digest with the registered one; a mismatch goes to
 * remove_damaged_copy. check_stored_roms fills the set that is_rom_valid answers from, while
 * load_stored_rom does its own check and hands the bytes on. The folder and the set have a mutex
 * each, and the folder must be set before paths are built.
 */
#include "runtime/stored_roms.h"

#include "platform/utf8.h"
#include "runtime/cartridge_image.h"
#include "runtime/game_registry.h"
#include "runtime/rom_file.h"

#include <xxhash.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace vexil {

namespace {

std::mutex folder_mutex;
std::filesystem::path config_folder;
std::mutex valid_mutex;
std::set<std::string> valid_roms;

bool matches(const GameEntry& entry, const std::vector<std::uint8_t>& bytes) {
    // An empty result is refused before hashing, so a file that gave no bytes never counts as a
    // match.
    return !bytes.empty() && XXH3_64bits(bytes.data(), bytes.size()) == entry.rom_hash;
}

// A missing copy is no error. Only a file is removed: anything else standing at the name (a folder)
// is reported and left alone.
void remove_damaged_copy(const std::filesystem::path& path) {
    std::error_code error;
    // Does not follow links, so a symbolic link standing at the name is removed itself and its
    // target is left alone.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (!std::filesystem::exists(status)) return;
    if (std::filesystem::is_directory(status)) {
        std::fprintf(stderr, "[zanth] remove: %s is a folder, not a stored ROM; it is left as it is\n",
                     zanth::platform::path_to_utf8(path).c_str());
        return;
    }
    // A false result without an error means the file was already gone, which needs no message.
    if (!std::filesystem::remove(path, error) && error) {
        std::fprintf(stderr, "[zanth] remove: %s: %s\n", zanth::platform::path_to_utf8(path).c_str(),
                     error.message().c_str());
    }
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

std::filesystem::path stored_rom_path(const std::string& game_id) {
    return get_config_folder() / zanth::platform::path_from_utf8(game_id + ".z64");
}

bool check_stored_rom(const GameEntry& entry) {
    const std::filesystem::path path = stored_rom_path(entry.game_id);
    if (matches(entry, read_rom_file(path))) return true;
    remove_damaged_copy(path);
    return false;
}

void check_stored_roms() {
    for (const GameEntry* entry : registered_games()) {
        if (check_stored_rom(*entry)) {
            // Locked only for the insert, so is_rom_valid does not wait while a file is read and
            // hashed.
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
    if (entry == nullptr) return false;
    const std::filesystem::path path = stored_rom_path(game_id);
    std::vector<std::uint8_t> bytes = read_rom_file(path);
    if (!matches(*entry, bytes)) {
        remove_damaged_copy(path);
        return false;
    }
    // Passes on the very bytes that were hashed, so a change of the file after the check cannot
    // matter.
    set_rom_contents(std::move(bytes));
    return true;
}

} // namespace vexil
