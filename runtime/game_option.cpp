// The runtime's own command-line options: "--game" chooses a registered game by its mod game id and
// starts it, "--game-mode" picks one of its mods' custom game modes. Everything they print goes to
// standard error.
#include "platform/utf8.h"
#include "runtime/game_registry.h"
#include "runtime/game_status.h"
#include "runtime/mod_system.h"
#include "runtime/runtime_start.h"
#include "runtime/stored_roms.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vexil {

namespace {

bool mod_enabled(const std::string& mod_id) {
    return mod_system().is_mod_enabled(mod_id) || mod_system().is_mod_auto_enabled(mod_id);
}

std::vector<ModDetails> mods_of(const std::string& mod_game_id) {
    std::lock_guard lock(mod_manager_mutex());
    return mod_system().list_mod_details(mod_game_id);
}

} // namespace

void print_games() {
    for (const GameEntry* game : registered_games()) {
        std::fprintf(stderr, "\"%s\" (%s)%s\n", game->mod_game_id.c_str(), game->display_name.c_str(),
                     is_rom_valid(game->game_id) ? "" : " (No ROM)");
    }
}

void print_game_modes(const std::string& mod_game_id) {
    for (const ModDetails& mod : mods_of(mod_game_id)) {
        if (!mod.custom_gamemode) {
            continue;
        }
        bool enabled;
        {
            std::lock_guard lock(mod_manager_mutex());
            enabled = mod_enabled(mod.mod_id);
        }
        // The id and the name come from the mod's package.
        std::fprintf(stderr, "\"%s\" (%s)%s\n", zanth::platform::escaped_text(mod.mod_id).c_str(),
                     zanth::platform::escaped_text(mod.display_name).c_str(), enabled ? "" : " (Disabled)");
    }
}

bool take_game_option(int count, const char* const* words, int& index) {
    if (std::strcmp(words[index], "--game") != 0 && std::strcmp(words[index], "--game-mode") != 0) {
        return false;
    }
    // The value is whatever word follows, as handle_game_option reads it.
    if (index + 1 < count) {
        ++index;
    }
    return true;
}

void handle_game_option(int argc, char** argv) {
    std::string game_name;
    std::optional<std::string> mode_value;
    bool mode_asked = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--game") == 0) {
            if (i + 1 < argc) {
                game_name = argv[++i];
            } else {
                std::fprintf(stderr, "No argument was specified for the game. Possible options are:\n");
                print_games();
            }
        } else if (std::strcmp(argv[i], "--game-mode") == 0) {
            mode_asked = true;
            if (i + 1 < argc) {
                mode_value = argv[++i];
            } else {
                mode_value.reset();
            }
        }
    }
    if (game_name.empty()) {
        if (mode_asked && !mode_value) {
            std::fprintf(stderr, "No argument was specified for the game mode. The game must be specified "
                                 "first to show the options.\n");
        }
        return;
    }

    const GameEntry* chosen = nullptr;
    for (const GameEntry* game : registered_games()) {
        if (game->mod_game_id != game_name) {
            continue;
        }
        if (is_rom_valid(game->game_id)) {
            chosen = game;
        } else {
            std::fprintf(
                stderr, "Game \"%s\" does not have a valid ROM. Please select a ROM on the launcher first.\n",
                game_name.c_str());
        }
        break;
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "Game \"%s\" is not available. Possible options are:\n", game_name.c_str());
        print_games();
        return;
    }

    std::string mode;
    if (mode_asked) {
        if (!mode_value) {
            std::fprintf(stderr, "No argument was specified for the game mode. Possible options are:\n");
            print_game_modes(game_name);
            return;
        }
        for (const ModDetails& mod : mods_of(game_name)) {
            if (mod.mod_id != *mode_value || !mod.custom_gamemode) {
                continue;
            }
            bool enabled;
            {
                std::lock_guard lock(mod_manager_mutex());
                enabled = mod_enabled(mod.mod_id);
            }
            if (enabled) {
                mode = mod.mod_id;
            } else {
                std::fprintf(stderr,
                             "Game mode \"%s\" is disabled. Please enable it on the mods menu first.\n",
                             mode_value->c_str());
            }
        }
        if (mode.empty()) {
            std::fprintf(stderr, "Game mode \"%s\" is not available. Possible options are:\n",
                         mode_value->c_str());
            print_game_modes(game_name);
            return;
        }
    }
    start_game(chosen->game_id, mode);
}

} // namespace vexil
