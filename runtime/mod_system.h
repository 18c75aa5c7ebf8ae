// The mod system as the runtime's start and game start use it: games mods may target, the mod list's
// paths, scanning, loading at game start, the mod heap and the details of opened mods. The mod system
// sits above the runtime, so the program hands its implementation over at start-up; until then the
// runtime runs with no mod system, which finds and loads no mods. Every call is made under the
// runtime's mod-manager mutex, except `init_heap`, `register_exports` and `scan_mods`, which takes
// the mutex itself for the scan and for applying the mod list, and reports what failed to open after
// releasing it.
#pragma once

#include "runtime/mod_details.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexil {

struct GameEntry;

// One mod that failed to load at game start.
struct ModLoadFailure {
    std::string mod_id;
    std::uint32_t error = 0;
    std::string detail; // may be empty
};

using mods::ModDetails;

class ModSystem {
public:
    virtual ~ModSystem() = default;

    virtual void register_game(const std::string& mod_game_id) = 0;
    virtual void set_mods_json_path(std::filesystem::path path) = 0;
    virtual void set_config_folder(std::filesystem::path path) = 0;
    virtual void set_latest_game_mode(const std::string& mode) = 0;
    // Opens every mod in the settings folder's "mods" folder. Called without the mod-manager mutex.
    virtual void scan_mods() = 0;
    // Registers the mod interface's exports (heap, configuration, hooks).
    virtual void register_exports() = 0;
    // Loads the enabled mods of the entry's mod game id from `first_free` on; `bytes_used` receives the
    // guest bytes they took. An empty list means success.
    virtual std::vector<ModLoadFailure> load_mods(const GameEntry& entry, const std::string& game_mode,
                                                  std::uint8_t* rdram, std::uint32_t first_free,
                                                  std::uint32_t& bytes_used) = 0;
    // Starts the mod heap after the mods' code and data.
    virtual void init_heap(std::uint8_t* rdram, std::uint32_t start) = 0;
    virtual std::optional<ModDetails> mod_details(const std::string& mod_id) = 0;
    // Opened mods in load order; all of them when `mod_game_id` is empty.
    virtual std::vector<ModDetails> list_mod_details(const std::string& mod_game_id) = 0;
    virtual bool is_mod_enabled(const std::string& mod_id) = 0;
    virtual bool is_mod_auto_enabled(const std::string& mod_id) = 0;
    virtual std::string load_error_text(std::uint32_t error) = 0;
};

// Hands the runtime its mod system; the object must outlive the runtime. Null goes back to none.
void set_mod_system(ModSystem* system);
// The mod system handed over, or the runtime's own one that has no mods.
ModSystem& mod_system();

} // namespace vexil
