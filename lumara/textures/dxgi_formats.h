// What the loaders need to know of a DXGI format number, the format numbering DDS files use: its
// render format, its bits per pixel or block, and its block size.
#pragma once

#include "ferrin/render_format.h"

#include <cstdint>

namespace Lumara {

// The render format that the render interface maps to this DXGI number; UNKNOWN for 0, numbers
// above 99 and DXGI formats without a render format.
ferrin::RenderFormat renderFormatFromDXGI(uint32_t dxgiFormat);

// Bits per pixel, or per block for the block-compressed formats, as DXGI publishes them; 128 for the
// ASTC formats (133 to 187); 32 for 0 and for any other number above 115.
uint32_t dxgiBitsPerPixelOrBlock(uint32_t dxgiFormat);

struct DXGIBlockSize {
    uint32_t width = 1;
    uint32_t height = 1;
};

// 4 x 4 for BC1 to BC7 with their typeless and sRGB variants; 1 x 1 otherwise.
DXGIBlockSize dxgiBlockSize(uint32_t dxgiFormat);

} // namespace Lumara
