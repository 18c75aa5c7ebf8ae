/*
 * Classifies DXGI format numbers by plain range tests, except for the render format, which is
 * found by searching the render interface's own table. The three functions share no state and do
 * not call each other, so a change to what one of them accepts has to be carried to the others by
 * hand.
 */
#include "lumara/textures/dxgi_formats.h"

#include "ferrin/d3d12/dxgi_formats.h"

namespace Lumara {

ferrin::RenderFormat renderFormatFromDXGI(uint32_t dxgiFormat) {
    if (dxgiFormat == 0 || dxgiFormat > 99) return ferrin::RenderFormat::UNKNOWN;
    // The table runs from render format to DXGI number, so the inverse is a linear search past
    // entry 0; the lowest render format wins if two share a number.
    for (uint32_t value = 1; value < ferrin::renderFormatCount; ++value) {
        if (ferrin::dxgiFormatTable[value] == dxgiFormat) return static_cast<ferrin::RenderFormat>(value);
    }
    return ferrin::RenderFormat::UNKNOWN;
}

uint32_t dxgiBitsPerPixelOrBlock(uint32_t dxgiFormat) {
    const uint32_t f = dxgiFormat;
    if (f >= 1 && f <= 4) return 128;
    if (f >= 5 && f <= 8) return 96;
    if (f >= 9 && f <= 22) return 64;
    if (f >= 23 && f <= 47) return 32;
    if (f >= 48 && f <= 59) return 16;
    if (f >= 60 && f <= 65) return 8;
    if (f == 66) return 1;
    if (f >= 67 && f <= 69) return 32;
    if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81)) return 64; // BC1 and BC4: 8-byte blocks
    // BC2, BC3, BC5, BC6H and BC7: 16-byte blocks.
    if ((f >= 73 && f <= 78) || (f >= 82 && f <= 84) || (f >= 94 && f <= 99)) return 128;
    if (f == 85 || f == 86) return 16;
    if (f >= 87 && f <= 93) return 32;
    switch (f) {
    case 100:
    case 101:
    case 107:
        return 32; // AYUV, Y410, YUY2
    case 102:
    case 108:
    case 109:
        return 64; // Y416, Y210, Y216
    case 103:
    case 106:
    case 110:
        return 12; // NV12, 420_OPAQUE, NV11
    case 104:
    case 105:
        return 24; // P010, P016
    case 111:
    case 112:
    case 113:
        return 8; // AI44, IA44, P8
    case 114:
    case 115:
        return 16; // A8P8, B4G4R4A4
    default:
        break;
    }
    if (f >= 133 && f <= 187) return 128;
    return 32;
}

DXGIBlockSize dxgiBlockSize(uint32_t dxgiFormat) {
    const uint32_t f = dxgiFormat;
    // 85 to 93 are uncompressed formats numbered between BC5 and BC6H, hence two ranges.
    const bool blockCompressed = (f >= 70 && f <= 84) || (f >= 94 && f <= 99);
    return blockCompressed ? DXGIBlockSize{4, 4} : DXGIBlockSize{1, 1};
}

} // namespace Lumara
