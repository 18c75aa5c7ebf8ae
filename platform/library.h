// Loading shared libraries (the game library, native mod libraries) and finding their symbols.
#pragma once

#include <filesystem>
#include <string>

namespace zanth::platform {

using LibraryHandle = void*;

// Loads the library by its path, never by a search of the system's folders (resolving
// every symbol now); null on failure, with `error` set to
// "dlopen failed: " and the loader's own text.
LibraryHandle load_library(const std::filesystem::path& path, std::string& error);

// Loads one of the system's own libraries by its file name (such as "libvulkan.so.1"), searched in
// the system's library folders; null on failure, with `error` set as for load_library.
LibraryHandle load_system_library(const char* file_name, std::string& error);

// Unloads a library that load_library or load_system_library returned; null does nothing.
void unload_library(LibraryHandle library);

// Address of an exported symbol, or null.
void* find_symbol(LibraryHandle library, const char* name);

// File extension of shared libraries, without the dot: "so".
const char* library_extension();

} // namespace zanth::platform
