/*
 * Holds the installed mod system as an atomic pointer and falls back to a built-in object that
 * does nothing, so callers of mod_system() never need a null check. The pointer is not owned:
 * replacing it deletes nothing.
 */
#include "runtime/mod_system.h"

#include <atomic>

namespace vexil {

namespace {

// The runtime without a mod system: no games to note, no mods to find or load, no heap to start.
class NoModSystem final : public ModSystem {
public:
    void register_game(const std::string&) override {}
    void set_mods_json_path(std::filesystem::path) override {}
    void set_config_folder(std::filesystem::path) override {}
    void set_latest_game_mode(const std::string&) override {}
    void scan_mods() override {}
    void register_exports() override {}
    std::vector<ModLoadFailure> load_mods(const GameEntry&, const std::string&, std::uint8_t*, std::uint32_t,
                                          std::uint32_t& bytes_used) override {
        // The caller's variable is set even though nothing loads, so it never reads a stale size;
        // the empty list counts as success.
        bytes_used = 0;
        return {};
    }
    void init_heap(std::uint8_t*, std::uint32_t) override {}
    std::optional<ModDetails> mod_details(const std::string&) override { return std::nullopt; }
    std::vector<ModDetails> list_mod_details(const std::string&) override { return {}; }
    bool is_mod_enabled(const std::string&) override { return false; }
    bool is_mod_auto_enabled(const std::string&) override { return false; }
    std::string load_error_text(std::uint32_t error) override {
        return "Unknown mod loading error " + std::to_string(error);
    }
};

NoModSystem no_mod_system;
std::atomic<ModSystem*> installed{nullptr};

} // namespace

void set_mod_system(ModSystem* system) {
    // Release pairs with the acquire in mod_system(): a thread that sees the pointer also sees the
    // object's construction.
    installed.store(system, std::memory_order_release);
}

ModSystem& mod_system() {
    // Loaded once, so the null test and the dereference use the same pointer even if another
    // thread swaps it.
    ModSystem* system = installed.load(std::memory_order_acquire);
    return system != nullptr ? *system : no_mod_system;
}

} // namespace vexil
