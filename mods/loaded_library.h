// A native library loaded for a mod: its handle and the API version it declares. The record owns
// the library and unloads it when destroyed.
#pragma once

#include "platform/library.h"

#include <cstdint>

namespace vexil::mods {

// What "vexil_api_version" reads when the library does not export it.
inline constexpr std::uint32_t no_api_version = 0xFFFF'FFFFu;

class LoadedLibrary {
public:
    LoadedLibrary() = default;
    // Takes ownership of `module_handle` (null: loading failed).
    LoadedLibrary(zanth::platform::LibraryHandle module_handle, std::uint32_t api_version);
    LoadedLibrary(LoadedLibrary&& other) noexcept;
    LoadedLibrary& operator=(LoadedLibrary&& other) noexcept;
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    ~LoadedLibrary();

    zanth::platform::LibraryHandle module_handle() const { return module_handle_; }
    std::uint32_t api_version() const { return api_version_; }

private:
    zanth::platform::LibraryHandle module_handle_ = nullptr;
    std::uint32_t api_version_ = no_api_version;
};

} // namespace vexil::mods
