/*
 * Hands a library handle from record to record by swapping null into the source, whose destructor
 * still calls unload_library, with null.
 */
#include "mods/loaded_library.h"

#include <utility>

namespace vexil::mods {

LoadedLibrary::LoadedLibrary(zanth::platform::LibraryHandle module_handle, std::uint32_t api_version)
    : module_handle_(module_handle), api_version_(api_version) {}

LoadedLibrary::LoadedLibrary(LoadedLibrary&& other) noexcept
    : module_handle_(std::exchange(other.module_handle_, nullptr)), api_version_(other.api_version_) {}

LoadedLibrary& LoadedLibrary::operator=(LoadedLibrary&& other) noexcept {
    // Without this test, self-assignment would unload the library and then keep its stale handle.
    if (this != &other) {
        zanth::platform::unload_library(module_handle_);
        module_handle_ = std::exchange(other.module_handle_, nullptr);
        api_version_ = other.api_version_;
    }
    return *this;
}

LoadedLibrary::~LoadedLibrary() {
    zanth::platform::unload_library(module_handle_);
}

} // namespace vexil::mods
