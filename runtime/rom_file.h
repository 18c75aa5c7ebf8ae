// Reading a ROM file whole, for ROM selection and for the stored copies in the settings folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vexil {

// The largest file taken as a ROM, the same limit ROM identification applies: larger files read as
// nothing instead of filling memory.
inline constexpr std::uint64_t max_rom_file_bytes = 0x500'0000;

// All bytes of the file; no bytes for a file that cannot be opened or read whole, a folder, or a file
// larger than max_rom_file_bytes.
std::vector<std::uint8_t> read_rom_file(const std::filesystem::path& path);

} // namespace vexil
