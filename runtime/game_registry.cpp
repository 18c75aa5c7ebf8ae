#include "runtime/game_registry.h"

#include "runtime/error_handling.h"
#include "runtime/game_status.h"
#include "runtime/mod_system.h"

#include <mutex>
#include <unordered_map>

namespace vexil {

namespace {

struct Games {
    std::mutex mutex;
    std::unordered_map<std::string, GameEntry> by_id;
};

Games& games() {
    static Games instance;
    return instance;
}

} // namespace

bool register_game(const GameEntry& entry) {
    if (entry.display_name.empty()) {
        drovik::error_handling::message_box("Game display name was not set.");
        drovik::error_handling::exit_with_status("runtime/game_registry", __LINE__, "register_game", 1);
    }
    {
        Games& g = games();
        std::lock_guard lock(g.mutex);
        g.by_id.try_emplace(entry.game_id, entry);
    }
    if (!entry.mod_game_id.empty()) {
        std::lock_guard lock(mod_manager_mutex());
        mod_system().register_game(entry.mod_game_id);
    }
    return true;
}

const GameEntry* find_game(const std::string& game_id) {
    Games& g = games();
    std::lock_guard lock(g.mutex);
    const auto it = g.by_id.find(game_id);
    return it == g.by_id.end() ? nullptr : &it->second;
}

std::vector<const GameEntry*> registered_games() {
    Games& g = games();
    std::lock_guard lock(g.mutex);
    std::vector<const GameEntry*> list;
    for (const auto& [id, entry] : g.by_id) list.push_back(&entry);
    return list;
}

} // namespace vexil
