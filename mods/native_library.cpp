/*
 * Loads the native libraries a mod's manifest names and collects their functions in the mod's
 * native_exports map. For each library in turn, the name and location are checked, the file is
 * opened, its API version is compared and only then are its exports looked up. Results are 0 for
 * success or a CodeModLoadError value, with `detail` saying what failed, and the first failure
 * ends the loading.
 */
#include "mods/native_library.h"

#include "mods/mod_errors.h"
#include "platform/library.h"
#include "platform/utf8.h"

#include <cstdio>
#include <system_error>

namespace vexil::mods {

namespace {

constexpr std::uint32_t code_error(CodeModLoadError error) {
    return static_cast<std::uint32_t>(error);
}

// Library names come from the manifest: a plain file name, never a path.
bool is_plain_library_name(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name) {
        // Separators and colons are not in the set, so a name cannot lead into another folder or
        // drive.
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '.' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::uint32_t load_native_library(ModHandle& mod, const NativeLibrary& library, std::string& detail) {
    const std::string file_name = library.name + "." + zanth::platform::library_extension();
    const std::filesystem::path folder = package_folder(mod.manifest.mod_path);
    const std::filesystem::path path = folder / file_name;
    // A mod held in memory has no folder to bring native code from.
    if (mod.manifest.mod_path.empty() || !is_plain_library_name(library.name) || !lies_in_folder(path, folder)) {
        // A refused library still gets an empty entry, so each attempt adds exactly one.
        mod.loaded_libraries.emplace_back();
        detail = file_name;
        return code_error(CodeModLoadError::FailedToLoadLibrary);
    }
    mod.loaded_libraries.push_back(open_native_library(path));
    const LoadedLibrary& loaded = mod.loaded_libraries.back();
    if (!loaded.module_handle()) {
        detail = file_name;
        return code_error(CodeModLoadError::FailedToLoadLibrary);
    }
    std::fprintf(stderr, "Loaded native library %s\n", zanth::platform::escaped_path(path).c_str());

    std::string version_text;
    if (const std::uint32_t result = check_api_version(loaded.api_version(), version_text); result != 0) {
        detail = version_text.empty() ? file_name : file_name + ":" + version_text;
        return result;
    }
    for (const std::string& name : library.exports) {
        // The map spans all of the mod's libraries, so a name repeated in another library or twice
        // in one list is refused.
        if (mod.native_exports.contains(name)) {
            detail = name;
            return code_error(CodeModLoadError::DuplicateExport);
        }
        void* symbol = zanth::platform::find_symbol(loaded.module_handle(), name.c_str());
        if (!symbol) {
            detail = library.name + ":" + name;
            return code_error(CodeModLoadError::FailedToFindNativeExport);
        }
        mod.native_exports.emplace(name, FunctionRef{reinterpret_cast<vexil_host_function_t>(symbol)});
    }
    return 0;
}

} // namespace

// Trailing separators are cut first because parent_path of "mods/foo/" is "mods/foo"; once cut, it
// gives "mods". The size check keeps a lone "/".
std::filesystem::path package_folder(const std::filesystem::path& mod_path) {
    std::string text = mod_path.string();
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return std::filesystem::path(text).parent_path();
}

// Both paths are resolved through symbolic links, so a link to a file elsewhere does not count. A
// missing file fails to resolve and gives false, and a file in a subfolder does not count either.
bool lies_in_folder(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path real_file = std::filesystem::canonical(file, error);
    if (error) return false;
    const std::filesystem::path real_folder = std::filesystem::canonical(folder.empty() ? "." : folder, error);
    if (error) return false;
    return real_file.parent_path() == real_folder;
}

LoadedLibrary open_native_library(const std::filesystem::path& path) {
    const std::filesystem::path absolute = std::filesystem::absolute(path);
    std::string ignored;
    zanth::platform::LibraryHandle handle = zanth::platform::load_library(absolute, ignored);
    if (!handle) return {};
    // The version is an exported variable, read through its address; a library without it is still
    // returned, marked no_api_version.
    const auto* version = static_cast<const std::uint32_t*>(zanth::platform::find_symbol(handle, "vexil_api_version"));
    return LoadedLibrary(handle, version ? *version : no_api_version);
}

// `detail` is filled only for a version that is present but unsupported; load_native_library
// relies on that to build its message.
std::uint32_t check_api_version(std::uint32_t api_version, std::string& detail) {
    if (api_version == supported_api_version) return 0;
    if (api_version == no_api_version) return code_error(CodeModLoadError::NoSpecifiedApiVersion);
    detail = std::to_string(api_version);
    return code_error(CodeModLoadError::UnsupportedApiVersion);
}

std::uint32_t load_native_libraries(ModHandle& mod, std::string& detail) {
    mod.native_exports.clear();
    for (const NativeLibrary& library : mod.manifest.native_libraries) {
        if (const std::uint32_t result = load_native_library(mod, library, detail); result != 0) return result;
    }
    return 0;
}

} // namespace vexil::mods
