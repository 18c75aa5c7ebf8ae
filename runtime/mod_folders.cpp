/*
 * Sets the decoder's forms, creates the two mod folders under the config folder and then gives the
 * mod system its paths. The paths are handed over even when creating a folder failed.
 */
#include "runtime/game_status.h"
#include "runtime/mips_decoder_config.h"
#include "runtime/mod_system.h"
#include "runtime/runtime_start.h"
#include "runtime/stored_roms.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace vexil {

void init_mod_folders() {
    configure_mips_decoder();
    const std::filesystem::path folder = get_config_folder();
    const std::filesystem::path mods_folder = folder / "mods";
    const std::filesystem::path config_folder = folder / "mod_config";
    // Without these folders no mod can be found or configured, but the game itself still runs.
    for (const std::filesystem::path& path : {mods_folder, config_folder}) {
        // The error_code overload reports failure without throwing, and a folder that already
        // exists is no error, so later starts pass through quietly.
        std::error_code error;
        std::filesystem::create_directories(path, error);
        if (error) {
            std::fprintf(stderr, "[zanth] create_directories %s: %s\n", path.string().c_str(),
                         error.message().c_str());
            std::fflush(stderr);
        }
    }
    std::lock_guard lock(mod_manager_mutex());
    mod_system().set_mods_json_path(folder / "mods.json");
    mod_system().set_config_folder(config_folder);
}

} // namespace vexil
