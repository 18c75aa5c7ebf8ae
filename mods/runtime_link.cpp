// The mod system as the runtime sees it: every call goes to the one mod manager and the mod heap. The
// runtime already holds the mod-manager mutex where the manager needs it, so these calls take no
// lock of their own, except the scan, which holds it for the scan only.
#include "mods/heap.h"
#include "mods/mod_api.h"
#include "mods/mod_errors.h"
#include "mods/mod_exports.h"
#include "mods/mod_manager.h"

namespace vexil::mods {

namespace {

class ManagerModSystem final : public ModSystem {
public:
    void register_game(const std::string& mod_game_id) override { mod_manager().register_game(mod_game_id); }
    void set_mods_json_path(std::filesystem::path path) override {
        mod_manager().set_mods_json_path(std::move(path));
    }
    void set_config_folder(std::filesystem::path path) override {
        mod_manager().set_config_folder(std::move(path));
    }
    void set_latest_game_mode(const std::string& mode) override { mod_manager().set_latest_game_mode(mode); }
    void scan_mods() override { mods::scan_mods(); }
    void register_exports() override {
        register_heap_exports();
        register_config_exports();
        register_hook_exports();
    }
    std::vector<ModLoadFailure> load_mods(const GameEntry& entry, const std::string& game_mode,
                                          std::uint8_t* rdram, std::uint32_t first_free,
                                          std::uint32_t& bytes_used) override {
        return mod_manager().load_mods(entry, game_mode, rdram, first_free, bytes_used);
    }
    void init_heap(std::uint8_t* rdram, std::uint32_t start) override { mods::init_heap(rdram, start); }
    std::optional<ModDetails> mod_details(const std::string& mod_id) override {
        return mod_manager().mod_details(mod_id);
    }
    std::vector<ModDetails> list_mod_details(const std::string& mod_game_id) override {
        return mod_manager().list_mod_details(mod_game_id);
    }
    bool is_mod_enabled(const std::string& mod_id) override { return mod_manager().is_mod_enabled(mod_id); }
    bool is_mod_auto_enabled(const std::string& mod_id) override {
        return mod_manager().is_mod_auto_enabled(mod_id);
    }
    std::string load_error_text(std::uint32_t error) override {
        return mod_load_error_text(static_cast<ModLoadError>(error));
    }
};

} // namespace

void install_into_runtime() {
    static ManagerModSystem system;
    set_mod_system(&system);
}

} // namespace vexil::mods
