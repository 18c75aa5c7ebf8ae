// The shader compiler's run-time libraries, loaded from the renderer's own folder before any device
// is made. The Vulkan build compiles its shaders at build time, so its list is empty.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace Lumara {

struct DynamicLibrary {
    std::string_view fileName;
    bool required;
};

namespace DynamicLibraries {

// The libraries this build loads, in load order.
std::span<const DynamicLibrary> listed();

// Loads each library from `folder` in order; they stay loaded for the life of the process. False,
// with one line on standard error, at the first required one that does not load; the rest are
// not tried.
bool load(std::span<const DynamicLibrary> libraries, const std::filesystem::path& folder);

// `load` of the listed libraries from the program's folder.
bool load();

} // namespace DynamicLibraries

} // namespace Lumara
