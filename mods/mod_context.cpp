// What the rest of the program and running mods ask of the opened mods: their details, the custom
// game modes, option values, and the state of a mod's dependencies and imports.
#include "mods/mod_manager.h"
#include "mods/version_order.h"

#include <utility>

namespace vexil::mods {

// Takes no lock itself: mod_details and list_mod_details call it with mod_state_mutex_ held. The
// values go in by position, so their order has to follow ModDetails. runtime_toggleable comes from
// the handle, not the manifest, because a content type or the dependency check can clear it.
ModDetails ModManager::details_of(const ModHandle& mod) const {
    const ModManifest& manifest = mod.manifest;
    return ModDetails{manifest.mod_id,
                      manifest.display_name,
                      manifest.description,
                      manifest.short_description,
                      manifest.version,
                      manifest.authors,
                      manifest.dependencies,
                      mod.runtime_toggleable,
                      manifest.enabled_by_default,
                      manifest.custom_gamemode};
}

std::optional<ModDetails> ModManager::mod_details(const std::string& mod_id) const {
    std::lock_guard lock(mod_state_mutex_);
    const ModHandle* mod = find_opened(mod_id);
    if (mod == nullptr) return std::nullopt;
    return details_of(*mod);
}

std::vector<ModDetails> ModManager::list_mod_details(const std::string& mod_game_id) const {
    std::lock_guard lock(mod_state_mutex_);
    // An empty game id means no filter; no_position then only fills the variable, since the test
    // in the loop looks at the empty id first and skips supports_game.
    const std::uint64_t game = mod_game_id.empty() ? no_position : game_index(mod_game_id);
    std::vector<ModDetails> details;
    // A named game that game_index does not find matches no mod, so the list is empty rather than
    // unfiltered.
    if (!mod_game_id.empty() && game == no_position) return details;
    // mod_order_ holds indices into opened_mods_, so the details come out in that order and not in
    // storage order.
    for (std::size_t index : mod_order_) {
        const ModHandle& mod = opened_mods_[index];
        if (mod_game_id.empty() || mod.supports_game(game)) details.push_back(details_of(mod));
    }
    return details;
}

std::size_t ModManager::count_custom_game_modes(const std::string& mod_game_id, bool include_disabled) const {
    std::lock_guard lock(mod_state_mutex_);
    const std::uint64_t game = mod_game_id.empty() ? no_position : game_index(mod_game_id);
    if (!mod_game_id.empty() && game == no_position) return 0;
    std::size_t count = 0;
    for (const ModHandle& mod : opened_mods_) {
        const std::string& id = mod.manifest.mod_id;
        // A mod must pass the game filter and have a custom game mode, and then be enabled or
        // auto-enabled. Of three such mods, one enabled, one auto-enabled and one off, the count
        // is 2, or 3 with include_disabled.
        if ((mod_game_id.empty() || mod.supports_game(game)) && mod.manifest.custom_gamemode &&
            (include_disabled || enabled_mods_.contains(id) || auto_enabled_mods_.contains(id))) {
            ++count;
        }
    }
    return count;
}

// The value operations take only config_mutex: a guest thread reading its mod's option must not wait
// while the background writer holds mod_state_mutex. The opened mods and their id table stay in place
// because the caller holds the mod-manager mutex, which every scan and close holds too.
config::ConfigValue ModManager::get_mod_config_value_at(std::size_t index,
                                                        const std::string& option_id) const {
    if (index >= opened_mods_.size()) return {};
    std::lock_guard lock(config_mutex_);
    return opened_mods_[index].config.get_option_value(option_id);
}

config::ConfigValue ModManager::get_mod_config_value(const std::string& mod_id,
                                                     const std::string& option_id) const {
    // The lock is left to get_mod_config_value_at. An id that is not open gives the same default
    // value as an index past the end.
    const auto found = opened_mod_ids_.find(mod_id);
    return found == opened_mod_ids_.end() ? config::ConfigValue{}
                                          : get_mod_config_value_at(found->second, option_id);
}

void ModManager::set_mod_config_value_at(std::size_t index, const std::string& option_id,
                                         config::ConfigValue value) {
    if (index >= opened_mods_.size()) return;
    std::lock_guard lock(config_mutex_);
    ModHandle& mod = opened_mods_[index];
    mod.config.set_option_value(option_id, std::move(value));
    // Queued once the new value is in place, still under config_mutex_. The entry names the mod by
    // id, so it does not depend on the mod's index.
    queue_save(ModConfigQueueSaveMod{mod.manifest.mod_id});
}

void ModManager::set_mod_config_value(const std::string& mod_id, const std::string& option_id,
                                      config::ConfigValue value) {
    const auto found = opened_mod_ids_.find(mod_id);
    // For an id that is not open the value is dropped and no save is queued.
    if (found != opened_mod_ids_.end()) set_mod_config_value_at(found->second, option_id, std::move(value));
}

DependencyStatus ModManager::get_dependency_status_at(std::size_t index,
                                                      const std::string& dependency_id) const {
    std::lock_guard lock(mod_state_mutex_);
    const ModHandle* mod = opened_at(index);
    if (mod == nullptr) return DependencyStatus::NotADependency;
    // The manifest is asked first: a loaded mod that this one does not list still answers
    // NotADependency.
    const auto listed = mod->manifest.dependency_index.find(dependency_id);
    if (listed == mod->manifest.dependency_index.end()) return DependencyStatus::NotADependency;
    // Being opened is not enough: a dependency that was opened but is not in loaded_mods_ answers
    // NotLoaded.
    const auto loaded = loaded_mods_.find(dependency_id);
    if (loaded == loaded_mods_.end()) return DependencyStatus::NotLoaded;
    const Version& required = mod->manifest.dependencies[listed->second].version;
    // The listed version is a minimum. With 1.2.0 required, a loaded 1.1.5 compares below zero and
    // is TooOld, while 1.2.0 and 1.3.0 are Met.
    return compare_versions(opened_mods_[loaded->second].manifest.version, required) < 0
               ? DependencyStatus::TooOld
               : DependencyStatus::Met;
}

ModImport ModManager::get_mod_import_at(std::size_t index, std::size_t import_number) const {
    std::lock_guard lock(mod_state_mutex_);
    const ModHandle* mod = opened_at(index);
    if (mod == nullptr || mod->translator_context == nullptr) return {};
    const N64Vexil::Context& context = *mod->translator_context;
    if (import_number >= context.import_symbols.size()) return {};
    const N64Vexil::ImportSymbol& import = context.import_symbols[import_number];
    // dependency_index counts in the context's own dependency list, not the manifest's. With two
    // dependencies, 1 gives the second id and 2 gives an empty id, while the function name is
    // still returned.
    const std::string dependency = import.dependency_index < context.dependencies.size()
                                       ? context.dependencies[import.dependency_index]
                                       : std::string();
    return ModImport{dependency, import.base.name};
}

} // namespace vexil::mods
