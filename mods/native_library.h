// Opening the native libraries of a mod (an offline-translated mod's code, or the libraries its
// manifest lists) with the check of the interface version they declare.
#pragma once

#include "mods/loaded_library.h"
#include "mods/mod_handle.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vexil::mods {

// The one interface version a native library may declare.
inline constexpr std::uint32_t supported_api_version = 1;

// Loads the library at `path` by its absolute path; its own dependencies resolve through its RUNPATH
// and the system's folders, never the current folder. A library that cannot be loaded gives a null
// `module_handle`. Throws std::filesystem::filesystem_error when the path cannot be made absolute.
LoadedLibrary open_native_library(const std::filesystem::path& path);

// The folder that holds the mod's package (trailing separators ignored).
std::filesystem::path package_folder(const std::filesystem::path& mod_path);
// True when the real location of `file` (links followed) lies directly in `folder`'s.
bool lies_in_folder(const std::filesystem::path& file, const std::filesystem::path& folder);

// A code-error number: 0 for the supported version; 22 for a library without a version (detail
// unchanged); else 23 with `detail` set to the version in decimal.
std::uint32_t check_api_version(std::uint32_t api_version, std::string& detail);

// Opens every library the manifest of `mod` lists, from the folder that holds the mod's package, and
// enters the exports it takes from them into `native_exports`. A code-error number (0, 7, 8, 20, 22
// or 23) with `detail` set on failure; the first failure ends the loading.
std::uint32_t load_native_libraries(ModHandle& mod, std::string& detail);

} // namespace vexil::mods
