// Render formats as DXGI formats: the one table every part of the back end translates formats with,
// and the two places where a view reads a format differently from the resource it views.
#pragma once

#include "ferrin/render_format.h"

#include <array>
#include <cstdint>

namespace ferrin {

// The DXGI formats named by the rules; every other one is reached through the table.
namespace DxgiFormat {
enum Value : std::uint32_t {
    UNKNOWN = 0,
    R32G8X24_TYPELESS = 19,
    D32_FLOAT_S8X24_UINT = 20,
    R32_FLOAT_X8X24_TYPELESS = 21,
    R32_TYPELESS = 39,
    D32_FLOAT = 40,
    R32_FLOAT = 41,
    INVALID = 0xFFFFFFFF, // no DXGI format: a render format outside the table
};
} // namespace DxgiFormat

// Indexed by RenderFormat: the DXGI format of the same name, except that D32_FLOAT_S8_UINT is made
// typeless (R32G8X24_TYPELESS) so that it can be both sampled and used as a depth target.
inline constexpr std::array<std::uint32_t, renderFormatCount> dxgiFormatTable = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, // up to R32G32_SINT
    27, 28, 30, 31, 32,                                                         // R8G8B8A8
    87,                                                                         // B8G8R8A8_UNORM
    33, 34, 35, 36, 37, 38,                                                     // R16G16
    39, 40, 19, 41, 42, 43,                                                     // R32 and the 32-bit depths
    48, 49, 50, 51, 52,                                                         // R8G8
    53, 54, 55, 56, 57, 58, 59,                                                 // R16 and D16
    60, 61, 62, 63, 64,                                                         // R8
    70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84,                 // BC1 to BC5
    94, 95, 96, 97, 98, 99,                                                     // BC6H and BC7
};

// DxgiFormat::INVALID for a value outside the table.
constexpr std::uint32_t toDxgiFormat(RenderFormat format) {
    const auto value = static_cast<std::uint32_t>(format);
    return value < dxgiFormatTable.size() ? dxgiFormatTable[value] : DxgiFormat::INVALID;
}

// The format a shader reads a texture through: depth formats read as their colour counterparts
// (D16_UNORM excepted, which views take as it is).
constexpr std::uint32_t toDxgiShaderReadFormat(RenderFormat format) {
    const std::uint32_t dxgi = toDxgiFormat(format);
    if (dxgi == DxgiFormat::D32_FLOAT) return DxgiFormat::R32_FLOAT;
    if (dxgi == DxgiFormat::R32G8X24_TYPELESS) return DxgiFormat::R32_FLOAT_X8X24_TYPELESS;
    return dxgi;
}

// The format of a depth-stencil view or of a pipeline's depth target.
constexpr std::uint32_t toDxgiDepthStencilFormat(RenderFormat format) {
    const std::uint32_t dxgi = toDxgiFormat(format);
    return dxgi == DxgiFormat::R32G8X24_TYPELESS ? DxgiFormat::D32_FLOAT_S8X24_UINT : dxgi;
}

} // namespace ferrin
