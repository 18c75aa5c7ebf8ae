// How many bytes a file of a mod package may hold before it is refused unread, by what it is.
#pragma once

#include <cstdint>
#include <string_view>

namespace vexil::mods {

// "mod.json" 1 MiB; the thumbnails "thumb.dds" and "thumb.png" 16 MiB; any other file (symbol file,
// code image, ROM patch) 256 MiB.
std::uint64_t package_file_limit(std::string_view name);

} // namespace vexil::mods
