// Recipe tests against the resources folder.
#include "firstrun/recipe.h"

#include "firstrun/key_file.h"
#include "firstrun/whole_file.h"

#include <string>
#include <system_error>

namespace zanth::firstrun {

std::filesystem::path resources_folder;
bool explicit_library = false;

namespace {

std::filesystem::path class_folder(std::string_view code_class) {
    return resources_folder / "classes" / std::filesystem::path(std::string(code_class));
}

} // namespace

void set_resources(const std::filesystem::path& folder, bool explicit_lib) {
    resources_folder = folder;
    explicit_library = explicit_lib;
}

bool recipe_file_exists(const std::filesystem::path& folder) {
    std::error_code ec;
    // The error_code overload reports a failure instead of throwing. Existence is all that is
    // tested, so a directory of that name would count as well.
    std::filesystem::file_status status = std::filesystem::status(folder / host_config_name, ec);
    return !ec && std::filesystem::exists(status);
}

bool recipe_exists(std::string_view code_class) {
    // Tested before the folder, so a named library counts even when no resources folder is set.
    if (explicit_library) return true;
    // An empty folder would turn the path into a relative "classes/...", looked up in the current
    // directory.
    if (resources_folder.empty()) return false;
    return recipe_file_exists(class_folder(code_class));
}

bool has_recipe(const VersionInfo& edition) {
    if (explicit_library) return true;
    if (resources_folder.empty()) return false;
    std::filesystem::path folder = class_folder(edition.code_class);
    if (!recipe_file_exists(folder)) return false;
    std::string text = read_text_file(folder / "blob.txt");
    // Only the presence of a value under "xxh3." plus the short id matters here; the digest is not
    // compared with anything.
    return !read_key_file(text, "xxh3." + std::string(edition.short_id)).empty();
}

} // namespace zanth::firstrun
