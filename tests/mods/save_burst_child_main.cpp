// A program that keeps the mod manager's writer busy: every few milliseconds it changes a mod's large
// option and the mod list, so that a kill at any moment meets a write under way. The test that
// starts it kills it and then reads what is on disk. Argument: the configuration folder.
#include "mods/mod_manager.h"
#include "runtime/stored_roms.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    vexil::set_config_folder(folder);
    std::filesystem::create_directories(folder / "mod_config");
    vexil::mods::TimedConfigSaveSettle settle(std::chrono::milliseconds(1));
    vexil::mods::ModManager manager(settle);
    manager.set_mods_json_path(folder / "mods.json");
    vexil::config::Config config;
    config.set_id("big");
    config.add_string_option("text", "Text", "", "", false);
    vexil::mods::ModManifest big;
    big.mod_id = "big";
    manager.add_opened_mod(std::move(big), std::move(config), {0}, {}, {});
    for (int i = 0; i < 400; ++i) {
        vexil::mods::ModManifest manifest;
        manifest.mod_id = "mod_" + std::to_string(i) + std::string(100, 'x');
        manager.add_opened_mod(std::move(manifest), {}, {0}, {}, {});
    }
    manager.load_mods_config();
    for (std::uint64_t round = 0;; ++round) {
        const char letter = static_cast<char>('a' + round % 26);
        manager.set_mod_config_value("big", "text", std::string(1 << 20, letter));
        manager.set_latest_game_mode("mode_" + std::to_string(round));
        for (int i = 0; i < 400; ++i) {
            manager.enable_mod("mod_" + std::to_string(i) + std::string(100, 'x'), round % 2 == 0, true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}
