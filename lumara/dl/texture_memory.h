// The rasteriser's 4 KiB texture memory and the byte-exact emulation of its three loads (tile, block,
// palette), replayed at the end of a frame to hash what each tile samples. Every read of guest memory
// is bounded to RDRAM: a load whose source leaves it is refused and TMEM stays as it was.
#pragma once

#include "lumara/frame/load_operation.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Lumara {

using TMEM = std::array<uint8_t, 4096>;

// The console's RDRAM as guest memory holds it (32-bit words in host order) and its size in bytes.
// Addresses given to it are physical, 0 to size - 1.
struct RDRAMView {
    const uint8_t* rdram = nullptr;
    uint32_t size = 0;

    bool holds(uint64_t start, uint64_t end) const { return start <= end && end <= size; }
    uint8_t byte(uint32_t address) const;
};

// Whether the tile's 32-bit RGBA texels are split: red and green in the low 2 KiB, blue and alpha in
// the high 2 KiB.
inline bool isSplitTile(const TileDescriptor& tile) {
    return tile.fmt == 0 && tile.siz == 3;
}

// Bytes per row of the texture image.
inline uint32_t textureImageRowBytes(const TextureImage& image) {
    return (uint32_t{image.width} << image.siz) >> 1;
}

// Copy one load into TMEM. The tile's size fields hold the load command's coordinates (for a block:
// sl, tl, sh, dxt). False, with TMEM untouched, when the source is outside RDRAM.
bool loadTileIntoTMEM(TMEM& tmem, const TileDescriptor& tile, const TextureImage& image,
                      const RDRAMView& rdram);
bool loadBlockIntoTMEM(TMEM& tmem, const TileDescriptor& tile, const TextureImage& image,
                       const RDRAMView& rdram);
bool loadTLUTIntoTMEM(TMEM& tmem, const TileDescriptor& tile, const TextureImage& image,
                      const RDRAMView& rdram);

// Whether a tile sampling sampledWidth x sampledHeight texels can reach past what TMEM holds for it:
// 2 KiB with a palette or for 32-bit RGBA, 4 KiB otherwise.
bool exceedsTMEM(uint16_t sampledWidth, uint16_t sampledHeight, uint8_t siz, uint16_t line, bool halfTMEM);

// The parameters of a background rectangle that its texture hash covers.
struct BackgroundSource {
    uint8_t tileSiz = 0;
    uint16_t uls = 0, ult = 0, lrs = 0, lrt = 0; // 10.2 fixed point
    uint8_t siz = 0;
    uint8_t fmt = 0;
    uint16_t loadMode = 0;
    uint16_t palette = 0;
};

// The RDRAM bytes [start, end) a background rectangle reads from the texture image; empty when
// lrs < uls, ult > lrt or the tile's siz is not one.
struct ByteRange {
    uint64_t start = 0;
    uint64_t end = 0;
};
std::optional<ByteRange> backgroundSourceRange(const TextureImage& image, const BackgroundSource& source);

// XXH3-64 of the RDRAM bytes a background rectangle reads, in the console's byte order, followed by
// siz, fmt, loadMode and palette as host values. Empty when lrs < uls or the range leaves RDRAM.
std::optional<uint64_t> backgroundTextureHash(const TextureImage& image, const BackgroundSource& source,
                                              const RDRAMView& rdram);

} // namespace Lumara
