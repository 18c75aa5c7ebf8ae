/*
 * Walks a list of libraries in order and stops at the first required one that fails; here the list
 * is empty, so load() succeeds without looking up a folder.
 */
#include "lumara/app/dynamic_libraries.h"

#include "platform/folders.h"
#include "platform/library.h"

#include <cstdio>
#include <string>

namespace Lumara::DynamicLibraries {

std::span<const DynamicLibrary> listed() {
    return {};
}

bool load(std::span<const DynamicLibrary> libraries, const std::filesystem::path& folder) {
    for (const DynamicLibrary& library : libraries) {
        const std::filesystem::path path = folder / std::string(library.fileName);
        std::string error;
        // An optional library that fails is passed over in silence, its error text unused.
        if (zanth::platform::load_library(path, error) == nullptr && library.required) {
            std::fprintf(stderr, "Loading the library %s failed: %s\n", path.c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

bool load() {
    const std::span<const DynamicLibrary> libraries = listed();
    if (libraries.empty()) return true;
    return load(libraries, zanth::platform::program_folder(""));
}

} // namespace Lumara::DynamicLibraries
