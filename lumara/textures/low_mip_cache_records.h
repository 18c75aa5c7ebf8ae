// The records of a low-mip cache file, read and checked without the GPU: "LOMC", a version up to 3,
// mip 0's size, a DXGI format, the mip count, the path length, each mip's size and row pitch, the
// relative path, then each mip's data at the next 512-byte file offset. Integers are 32-bit
// little-endian.
#pragma once

#include "ferrin/render_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumara {

// One record of the file, checked: a known format, sides of 1 to 16,384 texels, 1 to 16 mips that
// the sides can have, every mip within the file and holding its rows at its pitch.
struct LowMipRecord {
    struct Mip {
        uint64_t offset = 0; // from the start of the file
        uint32_t size = 0;
        uint32_t pitch = 0;
    };
    std::string path; // backslashes turned into forward slashes
    uint32_t width = 0;
    uint32_t height = 0;
    ferrin::RenderFormat format = ferrin::RenderFormat::UNKNOWN;
    std::vector<Mip> mips;
};

// The records of a whole file; false, with `records` empty, when any record is bad or runs past the
// end of the file.
bool parseLowMipCache(const uint8_t* bytes, size_t size, std::vector<LowMipRecord>& records);

// Texels per row of a mip copied at the pitch: whole units of the format, four texels per block.
uint32_t lowMipRowWidth(ferrin::RenderFormat format, uint32_t pitch);

} // namespace Lumara
