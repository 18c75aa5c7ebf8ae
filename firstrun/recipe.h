// Which code classes and editions have a recipe in the resources folder, so that a
// game library can be built for them.
#pragma once

#include "gamedata/version_info.h"

#include <filesystem>
#include <string_view>

namespace zanth::firstrun {

// Set once at start, before the first recipe test; read from any thread afterwards.
extern std::filesystem::path resources_folder;
// The user named a game library: no build will be needed, so every recipe counts as present.
extern bool explicit_library;

void set_resources(const std::filesystem::path& folder, bool explicit_lib);

// The translator configuration whose presence makes a class folder a recipe.
constexpr std::string_view host_config_name = "zanth1.host.toml";

// True when a status query of folder / host_config_name succeeds.
bool recipe_file_exists(const std::filesystem::path& class_folder);

// resources / "classes" / code_class holds a recipe.
bool recipe_exists(std::string_view code_class);

// The edition's class has a recipe and its "blob.txt" names the edition's code-blob digest.
bool has_recipe(const VersionInfo& edition);

} // namespace zanth::firstrun
