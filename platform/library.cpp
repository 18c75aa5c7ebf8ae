/*
 * Wraps the dynamic loader: a handle from either load function goes to find_symbol for lookups and
 * finally to unload_library.
 */
#include "platform/library.h"

#include <dlfcn.h>

namespace zanth::platform {

LibraryHandle load_library(const std::filesystem::path& path, std::string& error) {
    // A bare file name would make dlopen search the system's library folders.
    std::error_code ignored;
    // The error_code overload does not throw; on failure it returns an empty path, and the next
    // line falls back to the path as given.
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    const std::filesystem::path& target = absolute.empty() ? path : absolute;
    // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded later.
    LibraryHandle library = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror clears its text when read, so it is called once and kept.
        const char* text = dlerror();
        error = std::string("dlopen failed: ") + (text ? text : "unknown error");
    }
    return library;
}

LibraryHandle load_system_library(const char* file_name, std::string& error) {
    LibraryHandle library = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* text = dlerror();
        error = std::string("dlopen failed: ") + (text ? text : "unknown error");
    }
    return library;
}

void unload_library(LibraryHandle library) {
    if (library) dlclose(library);
}

void* find_symbol(LibraryHandle library, const char* name) {
    if (!library) return nullptr;
    return dlsym(library, name);
}

const char* library_extension() {
    return "so";
}

} // namespace zanth::platform
