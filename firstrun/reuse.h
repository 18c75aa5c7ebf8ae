// Whether the game library on disk may be reused for an edition, or why it must be built,
// and loading it when it may.
#pragma once

#include "gamedata/version_info.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zanth::firstrun {

// What the reuse decision reads of the first-run options and the installation.
struct ReuseRequest {
    std::filesystem::path settings_folder;
    std::filesystem::path resources;
    std::filesystem::path game_lib; // an explicit library: loaded without any test
    bool rebuild = false;
};

// The services it needs of the recipes and of the library loader.
struct ReuseServices {
    std::function<bool(std::string_view code_class)> recipe_exists;
    std::function<bool(const std::filesystem::path& library, std::string_view code_class, std::string& error)>
        load_library;
};

// settings folder / "game" / library_file_name(class).
std::filesystem::path library_path(const std::filesystem::path& settings_folder, std::string_view code_class);

// Why the library in the settings folder cannot be reused (empty: it may be). The tests run
// in order and the first that fails gives the reason.
std::string reuse_reason(const VersionInfo& edition, const ReuseRequest& request,
                         const ReuseServices& services);

// Loads the library when it may be reused (or the explicit one) and returns true; false with
// the reason, or with the loader's error when the library was refused.
bool load_if_current(const VersionInfo& edition, const ReuseRequest& request, const ReuseServices& services,
                     std::string& reason);

} // namespace zanth::firstrun
