// Reading a ROM file whole, for ROM selection and for the stored copies in the settings folder.
#pragma once

#include "gamedata/rom_identity.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vexil {

// All bytes of the file; no bytes for a file that cannot be opened or read whole, a folder, or a file
// larger than ROM identification takes (zanth::max_rom_file_size), so no file fills memory.
std::vector<std::uint8_t> read_rom_file(const std::filesystem::path& path);

} // namespace vexil
