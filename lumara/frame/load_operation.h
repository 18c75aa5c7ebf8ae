// The rasteriser's tile descriptors and texture image, and one recorded load into texture memory:
// what the display-list side appends to a workload and replays at the end of a frame.
#pragma once

#include <cstdint>

namespace Lumara {

struct TileDescriptor {
    uint8_t fmt = 0;
    uint8_t siz = 0;   // 0 4-bit, 1 8-bit, 2 16-bit, 3 32-bit
    uint16_t line = 0; // row stride in 64-bit words
    uint16_t tmem = 0; // start address in 64-bit words
    uint8_t palette = 0;
    uint8_t cms = 0;
    uint8_t cmt = 0;
    uint8_t masks = 0;
    uint8_t maskt = 0;
    uint8_t shifts = 0;
    uint8_t shiftt = 0;
    uint16_t uls = 0; // 10.2 fixed point
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;
};

// The source image of the next load.
struct TextureImage {
    uint32_t address = 0;
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t width = 0;
};

struct LoadOperation {
    enum Type : uint32_t { Tile = 0, Block = 1, TLUT = 2 };

    uint32_t type = Tile;
    TileDescriptor tile; // after the load set its size fields
    TextureImage texture;
    uint8_t tileIndex = 0;
    uint16_t uls = 0; // the command's coordinates; a block load's sl, tl, sh, dxt
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;
};

static_assert(sizeof(LoadOperation) == 48);

} // namespace Lumara
