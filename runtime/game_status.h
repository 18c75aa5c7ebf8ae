// Whether and which game runs: the game status that gates the start, the exit flag every runtime loop
// ends on, the chosen game and game mode, and the locks around them.
#pragma once

#include "runtime/lightweight_semaphore.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace vexil {

enum class GameStatus : std::uint32_t {
    None = 0,    // no game chosen
    Running = 1, // a game was chosen; its start is due or done
    Quit = 2,    // the runtime is to stop before a game was chosen
};

extern std::atomic<GameStatus> game_status;
// Set once the runtime is to end; read without locks by the loops that end on it.
extern std::atomic<bool> exited;
// The Gfx Thread waits on it before it shuts the renderer down; the runtime's start signals it once
// its main-thread loop has ended.
extern drovik::LightweightSemaphore gfx_shutdown_semaphore;

// Guards the current game and game mode. Taken before the mod-manager mutex, never inside it.
std::mutex& current_game_mutex();
// Guards every call into the mod manager.
std::mutex& mod_manager_mutex();

// Chooses the game and wakes the Game Start Thread. The game is not checked here.
void start_game(const std::string& game_id, const std::string& game_mode);
// Asks the runtime to end; a game already chosen keeps its status.
void quit();
// Whether a game was chosen (the status is no longer None).
bool game_started();

// The chosen game's id; throws std::bad_optional_access when none is chosen.
std::string current_game_id();
// The chosen game's mod game id (same error when none is chosen).
std::string current_mod_game_id();
std::string current_game_mode();
// Hands the mode to the mod manager's latest-game-mode setting.
void set_game_mode(const std::string& game_mode);

} // namespace vexil
