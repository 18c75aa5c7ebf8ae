// Opening one mod package: its handle, its "mod.json" (or a manifest made up from the package), the
// checks against the other mods of this scan and the registered games, the content it carries, its
// stored option values and its thumbnail. Opening reads no code and runs none.
#include "mods/loose_mod_file_handle.h"
#include "mods/mod_file_handle.h"
#include "mods/mod_manager.h"
#include "mods/zip_mod_file_handle.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

namespace vexil::mods {

namespace {

// A package without "mod.json" where none is required: a mod named after its file, by nobody known,
// for every registered game, enabled unless the player says otherwise.
void make_up_manifest(ModManifest& manifest, std::vector<std::string> game_ids) {
    manifest.game_ids = std::move(game_ids);
    manifest.mod_id = manifest.mod_path.stem().string();
    manifest.display_name = manifest.mod_id;
    manifest.description.clear();
    manifest.short_description.clear();
    manifest.authors = {"Unknown"};
    manifest.version = Version{0, 0, 0, {}};
    manifest.minimum_vexil_version = Version{0, 0, 0, {}};
    manifest.enabled_by_default = true;
    manifest.custom_gamemode = false;
    manifest.dependencies.clear();
    manifest.dependency_index.clear();
    manifest.native_libraries.clear();
}

} // namespace

ModOpenError ModManager::open_mod_from_path(const std::filesystem::path& path, std::string& error_param,
                                            const std::vector<std::size_t>& supported_content_types,
                                            bool requires_manifest) {
    error_param.clear();
    ModManifest manifest;
    manifest.mod_path = path;

    std::error_code failure;
    if (!std::filesystem::exists(path, failure) || failure) return ModOpenError::DoesNotExist;
    const bool is_file = std::filesystem::is_regular_file(path, failure);
    if (failure) return ModOpenError::FileError;
    const bool is_folder = std::filesystem::is_directory(path, failure);
    if (failure) return ModOpenError::FileError;

    ModOpenError error = ModOpenError::Good;
    if (is_file) {
        manifest.file_handle = std::make_unique<ZipModFileHandle>(path, error);
    } else if (is_folder) {
        manifest.file_handle = std::make_unique<LooseModFileHandle>(path, error);
    } else {
        return ModOpenError::NotAFileOrFolder;
    }
    if (error != ModOpenError::Good) return error;
    return open_mod(manifest, error_param, supported_content_types, requires_manifest);
}

ModOpenError ModManager::open_mod_from_memory(std::span<const std::uint8_t> bytes, std::string& error_param,
                                              const std::vector<std::size_t>& supported_content_types,
                                              bool requires_manifest) {
    error_param.clear();
    ModManifest manifest;
    ModOpenError error = ModOpenError::Good;
    manifest.file_handle = std::make_unique<ZipModFileHandle>(bytes, error);
    if (error != ModOpenError::Good) return error;
    return open_mod(manifest, error_param, supported_content_types, requires_manifest);
}

ModOpenError ModManager::open_mod(ModManifest& manifest, std::string& error_param,
                                  const std::vector<std::size_t>& supported_content_types,
                                  bool requires_manifest) {
    config::Config config;
    PackageFileRead manifest_read = PackageFileRead::Missing;
    const std::vector<std::uint8_t> manifest_data =
        manifest.file_handle->read_file("mod.json", manifest_read);
    if (manifest_read == PackageFileRead::Ok) {
        const ModOpenError error = parse_mod_manifest(manifest, manifest_data, error_param, &config);
        if (error != ModOpenError::Good) return error;
    } else if (manifest_read != PackageFileRead::Missing) {
        // A manifest that is there but does not read is no missing one.
        return open_failure(ModOpenError::FileError, error_param,
                            package_file_problem("mod.json", manifest_read));
    } else if (requires_manifest) {
        return open_failure(ModOpenError::NoManifest, error_param);
    } else {
        std::vector<std::pair<std::uint64_t, std::string>> games;
        for (const auto& [id, index] : game_indices_) games.emplace_back(index, id);
        std::sort(games.begin(), games.end());
        std::vector<std::string> game_ids;
        for (auto& game : games) game_ids.push_back(std::move(game.second));
        make_up_manifest(manifest, std::move(game_ids));
        // Named after a file that cannot name the mod's own files (such as "..nrm", whose id would be
        // "."): the package needs a mod.json to say its id.
        if (!is_usable_mod_id(manifest.mod_id)) {
            return open_failure(ModOpenError::NoManifest, error_param, manifest.mod_id);
        }
    }

    // The id stays claimed for this scan even when a later step fails.
    if (!opened_ids_.insert(manifest.mod_id).second) {
        return open_failure(ModOpenError::DuplicateMod, error_param, manifest.mod_id);
    }

    std::vector<std::size_t> game_indices;
    for (const std::string& game_id : manifest.game_ids) {
        const std::uint64_t index = game_index(game_id);
        if (index == no_position) return open_failure(ModOpenError::WrongGame, error_param, game_id);
        game_indices.push_back(index);
    }

    std::vector<std::size_t> content;
    auto look_for = [&](std::size_t type) {
        if (manifest.file_handle->file_exists(content_types_[type].content_filename)) content.push_back(type);
    };
    if (supported_content_types.empty()) {
        for (std::size_t type = 0; type < content_types_.size(); ++type) look_for(type);
    } else {
        for (std::size_t type : supported_content_types) look_for(type);
    }

    config.set_id(manifest.mod_id);
    config.set_mod_version(manifest.version.to_string());
    config::parse_mod_config_storage(manifest.mod_id, config);

    // A thumbnail file that is there but cannot be read is named, and the next kind is tried as when it
    // is missing.
    std::vector<std::uint8_t> thumbnail;
    for (const char* name : {"thumb.dds", "thumb.png"}) {
        PackageFileRead read = PackageFileRead::Missing;
        thumbnail = manifest.file_handle->read_file(name, read);
        if (read == PackageFileRead::Ok) break;
        if (read != PackageFileRead::Missing) {
            std::fprintf(stderr, "[zanth] mods: mod \"%s\": %s, so it is not used\n",
                         zanth::platform::escaped_text(manifest.mod_id).c_str(),
                         package_file_problem(name, read).c_str());
        }
    }

    add_opened_mod(std::move(manifest), std::move(config), std::move(game_indices), std::move(content),
                   std::move(thumbnail));
    return ModOpenError::Good;
}

} // namespace vexil::mods
