// Assembles a demo ROM: header, boot segment, the main image as a table of packed
// chunks, the known-bytes block and padding; and the ROM's two byte-swapped forms.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zanth::romkit {

inline constexpr uint32_t kBootRom = 0x1000;    // ROM offset of the boot segment
inline constexpr uint32_t kChunkSpan = 0x10000; // bytes of main image per chunk
inline constexpr uint32_t kMaxChunks = 64;
inline constexpr uint8_t kPadByte = 0xFF;

struct RomSpec {
    std::vector<uint8_t> boot; // the boot segment, loaded at boot_entry
    std::vector<uint8_t> main; // the main image, main_size bytes
    uint32_t boot_entry = 0;
    uint32_t main_rom = 0; // ROM offset of the main image's place
    uint32_t main_size = 0;
    uint32_t chunk_table = 0; // ROM offset of the chunk table, after main_rom
    std::string header_name;  // up to 20 characters
    std::string game_code;    // exactly 4 characters
    uint8_t revision = 0;
    uint32_t rom_size = 0;
};

// Packs one chunk with method 1 or 2 into a complete container.
using Packer = std::function<std::vector<uint8_t>(std::span<const uint8_t> data, int method)>;

// Chunk i is packed with method 1 when i is even and method 2 when it is odd, so
// every ROM carries both. Returns false with a sentence in error when the RomSpec does
// not fit together (sizes, offsets, header fields).
bool assemble_rom(const RomSpec& spec, const Packer& pack, std::vector<uint8_t>& rom, std::string& error);

// The ".v64" form: every 16-bit pair swapped.
std::vector<uint8_t> to_v64(std::span<const uint8_t> z64);
// The ".n64" form: every 32-bit word in little-endian order.
std::vector<uint8_t> to_n64(std::span<const uint8_t> z64);

} // namespace zanth::romkit
