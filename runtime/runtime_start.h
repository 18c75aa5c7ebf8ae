// The runtime's whole life on the main thread: it takes the host's start record, brings up guest
// memory and the Game Start Thread, then runs the host's main-loop body about every millisecond.
#pragma once

#include "runtime/runtime_start_record.h"

#include <string>

namespace vexil {

// Returns only after the runtime was asked to end (quit) and has shut down, or when guest memory
// cannot be set up.
void start(const RuntimeStartRecord& record);

// The "--game" and "--game-mode" options: chooses and starts a registered game by its mod game id.
void handle_game_option(int argc, char** argv);
// For the program's command-line reader: true when words[index] is "--game" or "--game-mode", with
// `index` moved past the value handle_game_option will take with it.
bool take_game_option(int count, const char* const* words, int& index);
// Lists on standard error every registered game, and the custom game modes of a game's mods.
void print_games();
void print_game_modes(const std::string& mod_game_id);

// Creates the "mods" and "mod_config" folders in the settings folder and tells the mod manager its paths.
void init_mod_folders();

} // namespace vexil
