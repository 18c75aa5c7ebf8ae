// A mod's description of itself, parsed from the "mod.json" at the root of its package: the game it is
// for, its id, names and texts, versions, dependencies, native libraries and option schema.
#pragma once

#include "mods/config.h"
#include "mods/dependency.h"
#include "mods/mod_errors.h"
#include "mods/mod_file_handle.h"
#include "runtime/version.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexil::mods {

// A library the mod calls into, with the functions it takes from it.
struct NativeLibrary {
    std::string name;
    std::vector<std::string> exports;
};

// A version not read yet: every number at its largest (the runtime's own version reads so before the
// start, too).
inline constexpr std::uint32_t unset_version_number = 0xFFFF'FFFFu;

struct ModManifest {
    std::filesystem::path mod_path; // empty for a mod held in memory
    std::vector<std::string> game_ids;
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    std::vector<std::string> authors;
    // Required dependencies first, then the optional ones.
    std::vector<Dependency> dependencies;
    // Mod id -> position of its first entry in `dependencies`.
    std::unordered_map<std::string, std::size_t> dependency_index;
    Version minimum_vexil_version{unset_version_number, unset_version_number, unset_version_number, {}};
    Version version{unset_version_number, unset_version_number, unset_version_number, {}};
    bool enabled_by_default = false;
    bool custom_gamemode = false;
    std::vector<NativeLibrary> native_libraries;
    std::unique_ptr<ModFileHandle> file_handle;
};

// Whether a mod's id can name its files: the folder of its saves and its option file "<id>.json",
// written through "<id>.json.temp". Any other text is a mod's id.
bool is_usable_mod_id(std::string_view id);

// Fills `manifest` (from `game_ids` to `native_libraries`) and, when `config` is given, its options
// and their conditions. The first failure ends the parse: its code, with `error_param` naming the key
// or the offending version or dependency text, or, for an id that cannot name the mod's files, saying
// so (id "<id>" cannot name one file). On failure both may hold what was read before it.
ModOpenError parse_mod_manifest(ModManifest& manifest, std::span<const std::uint8_t> manifest_data,
                                std::string& error_param, config::Config* config);

} // namespace vexil::mods
