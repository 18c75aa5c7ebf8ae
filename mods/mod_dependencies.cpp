// The dependency check of a load at game start, and what a mod meets when it calls a function of an
// optional dependency that is not loaded.
#include "mods/mod_dependencies.h"

#include "mods/mod_api.h"
#include "mods/mod_manager.h"
#include "mods/version_order.h"
#include "runtime/error_handling.h"

#include <cstdint>
#include <string>

namespace vexil::mods {

namespace {

// Major, minor and patch in signed decimal; the label is left out.
std::string numbers_of(const Version& version) {
    const auto text = [](std::uint32_t number) { return std::to_string(static_cast<std::int32_t>(number)); };
    return text(version.major) + "." + text(version.minor) + "." + text(version.patch);
}

} // namespace

void ModManager::add_loaded_mod(const std::string& mod_id) {
    std::lock_guard lock(mod_state_mutex_);
    const auto found = opened_mod_ids_.find(mod_id);
    if (found != opened_mod_ids_.end()) loaded_mods_.insert_or_assign(mod_id, found->second);
}

void ModManager::check_dependencies(ModHandle& mod, std::vector<DependencyFailure>& failures) {
    std::lock_guard lock(mod_state_mutex_);
    failures.clear();
    // A mod that leans on others, and every mod it requires, stays as it is while a game runs.
    if (!mod.manifest.dependencies.empty()) mod.runtime_toggleable = false;
    for (const Dependency& dependency : mod.manifest.dependencies) {
        if (dependency.optional) continue;
        const auto loaded = loaded_mods_.find(dependency.mod_id);
        if (loaded == loaded_mods_.end()) {
            failures.push_back({ModLoadError::MissingDependency, dependency.mod_id});
            continue;
        }
        ModHandle& required = opened_mods_[loaded->second];
        const Version& got = required.manifest.version;
        if (compare_versions(got, dependency.version) < 0) {
            failures.push_back({ModLoadError::WrongDependencyVersion,
                                "requires mod \"" + dependency.mod_id + "\" " +
                                    numbers_of(dependency.version) + ", got " + numbers_of(got)});
        }
        required.runtime_toggleable = false;
    }
}

void unmet_dependency_handler(std::uint8_t*, vexil_context*, std::uint64_t bound) {
    const auto index = static_cast<std::size_t>(bound & 0xFFFF'FFFFu);
    const auto import_number = static_cast<std::size_t>(bound >> 32);
    const std::string display_name = get_mod_display_name_at(index);
    const ModImport import = get_mod_import_at(index, import_number);
    const std::string message = "Fatal error in mod \"" + display_name + "\": Called function \"" +
                                import.function_name + "\" in unmet optional dependency \"" +
                                import.dependency_id + "\".\n";
    drovik::error_handling::message_box(message.c_str());
    drovik::error_handling::exit_with_status("libvexil/src/mods", __LINE__, "unmet_dependency_handler", 1);
}

} // namespace vexil::mods
