/*
 * Supplies the functions that the first-run step calls, as thin adapters over the ROM store, the
 * free-space query, library reuse and the build. Both library adapters pass the same
 * ReuseServices, so the reuse check and the build look up recipes and load libraries through the
 * same functions.
 */
#include "app/first_run_services.h"

#include "firstrun/build_run.h"
#include "firstrun/library_loader.h"
#include "firstrun/recipe.h"
#include "firstrun/reuse.h"
#include "runtime/rom_selection.h"

#include <filesystem>

namespace zanth::startup {

namespace fs = std::filesystem;

namespace {

// The runtime takes these two arguments in the opposite order, and its result is passed on as a
// plain int.
int store_rom(const std::string& game_id, const fs::path& rom) {
    return static_cast<int>(vexil::select_rom(rom, game_id));
}

firstrun::ReuseServices reuse_services() {
    return {[](std::string_view code_class) { return firstrun::recipe_exists(code_class); },
            firstrun::load_library};
}

bool load_if_current(const VersionInfo& edition, const firstrun::Params& params,
                     const firstrun::BuildOptions& options, std::string& reason) {
    const firstrun::ReuseRequest request{params.settings_folder, firstrun::resources_folder, options.game_lib,
                                         options.rebuild};
    return firstrun::load_if_current(edition, request, reuse_services(), reason);
}

bool prepare(const VersionInfo& edition, const fs::path& rom, const firstrun::Params& params,
             const firstrun::BuildOptions& options, std::string& error) {
    return firstrun::prepare(edition, rom, params, options, reuse_services(), error);
}

} // namespace

firstrun::StepServices first_run_services() {
    // Values are matched by position, so their order here must follow the members of StepServices.
    return {store_rom, firstrun::free_space, {load_if_current, prepare}};
}

} // namespace zanth::startup
