#include "runtime/game_status.h"
#include "runtime/mod_system.h"

#include "runtime/game_registry.h"

#include <optional>

namespace vexil {

std::atomic<GameStatus> game_status{GameStatus::None};
std::atomic<bool> exited{false};
drovik::LightweightSemaphore gfx_shutdown_semaphore{0, drovik::guest_semaphore_spins};

namespace {
std::optional<std::string> current_game;
std::string game_mode_now;
} // namespace

std::mutex& current_game_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::mutex& mod_manager_mutex() {
    static std::mutex mutex;
    return mutex;
}

void start_game(const std::string& game_id, const std::string& game_mode) {
    std::lock_guard lock(current_game_mutex());
    game_mode_now = game_mode;
    current_game = game_id;
    game_status.store(GameStatus::Running);
    game_status.notify_all();
    set_game_mode(game_mode);
}

void quit() {
    exited.store(true);
    GameStatus expected = GameStatus::None;
    game_status.compare_exchange_strong(expected, GameStatus::Quit);
    game_status.notify_all();
    std::lock_guard lock(current_game_mutex());
    current_game.reset();
}

bool game_started() {
    return game_status.load() != GameStatus::None;
}

std::string current_game_id() {
    std::lock_guard lock(current_game_mutex());
    return current_game.value();
}

std::string current_mod_game_id() {
    const GameEntry* entry = find_game(current_game_id());
    return entry != nullptr ? entry->mod_game_id : std::string();
}

std::string current_game_mode() {
    std::lock_guard lock(current_game_mutex());
    return game_mode_now;
}

void set_game_mode(const std::string& game_mode) {
    std::lock_guard lock(mod_manager_mutex());
    mod_system().set_latest_game_mode(game_mode);
}

} // namespace vexil
