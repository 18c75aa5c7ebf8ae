/*
 * Chooses between loading a library from disk and handing back a reason to build one. Without an
 * explicit library, load_if_current asks reuse_reason and goes on to the loader only when the
 * reason is empty. Both callbacks in ReuseServices have to be set, as calling an empty
 * std::function throws.
 */
#include "firstrun/reuse.h"

#include "firstrun/manifest.h"

namespace zanth::firstrun {

namespace fs = std::filesystem;

fs::path library_path(const fs::path& settings_folder, std::string_view code_class) {
    return settings_folder / "game" / library_file_name(code_class);
}

std::string reuse_reason(const VersionInfo& edition, const ReuseRequest& request,
                         const ReuseServices& services) {
    if (request.rebuild) return reason_rebuild_asked;
    if (!services.recipe_exists(edition.code_class))
        return reason_no_recipe + std::string(edition.code_class);
    std::string line1;
    std::string error;
    // line1 is filled from the edition and the resources, then handed to check_manifest, whose
    // text is the final answer.
    if (!expected_inputs(edition, request.resources, line1, error)) return error;
    return check_manifest(library_path(request.settings_folder, edition.code_class), line1);
}

bool load_if_current(const VersionInfo& edition, const ReuseRequest& request, const ReuseServices& services,
                     std::string& reason) {
    // Comes before reuse_reason, so an explicit library is loaded even when a rebuild was asked
    // for.
    if (!request.game_lib.empty()) return services.load_library(request.game_lib, edition.code_class, reason);
    std::string why = reuse_reason(edition, request, services);
    if (!why.empty()) {
        reason = why;
        return false;
    }
    return services.load_library(library_path(request.settings_folder, edition.code_class),
                                 edition.code_class, reason);
}

} // namespace zanth::firstrun
