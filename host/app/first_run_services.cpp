/*
 * Gathers the host's side of the first-run step into one table of functions: keeping a ROM,
 * measuring free space, reusing a library and preparing one. The functions hold no state of their
 * own, so the table can be made afresh on each call.
 */
#include "host/app/first_run_services.h"

#include "firstrun/build_progress.h"
#include "firstrun/failure_kind.h"
#include "firstrun/first_run_log.h"
#include "firstrun/library_loader.h"
#include "firstrun/recipe.h"
#include "firstrun/reuse.h"
#include "runtime/rom_selection.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

namespace zanth::startup {

namespace fs = std::filesystem;

namespace {

int store_rom(const std::string& game_id, const fs::path& rom) {
    // `select_rom` takes the path first and the game id second, the reverse of this function. Its
    // result travels as a plain number, so a caller has to compare it with the values of
    // `RomValidationResult`.
    return static_cast<int>(vexil::select_rom(rom, game_id));
}

uint64_t free_space(const fs::path& folder) {
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    // A failed query gives the largest value, so that an unreadable folder is not mistaken for a
    // full disk.
    if (error) return std::numeric_limits<uint64_t>::max();
    return space.available;
}

bool load_if_current(const VersionInfo& edition, const firstrun::Params& params,
                     const firstrun::BuildOptions& options, std::string& reason) {
    const firstrun::ReuseRequest request{params.settings_folder, firstrun::resources_folder, options.game_lib,
                                         options.rebuild};
    const firstrun::ReuseServices services{
        [](std::string_view code_class) { return firstrun::recipe_exists(code_class); },
        firstrun::load_library};
    return firstrun::load_if_current(edition, request, services, reason);
}

// Stand-in until the build pipeline joins: every build fails with this text.
bool prepare_stand_in(const VersionInfo&, const fs::path&, const firstrun::Params&,
                      const firstrun::BuildOptions& options, std::string& error) {
    error = "Building the game library is not part of this build yet.";
    if (options.progress != nullptr) {
        options.progress->failure_kind.store(static_cast<int32_t>(firstrun::FailureKind::build_failed));
    }
    return false;
}

} // namespace

firstrun::StepServices first_run_services() {
    // The braces fill the members by position, with the reuse function ahead of the one that
    // builds.
    return {store_rom, free_space, {load_if_current, prepare_stand_in}};
}

} // namespace zanth::startup
