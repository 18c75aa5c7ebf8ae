/*
 * Answers questions about a RenderFormat from its enumerator alone: its size in bytes, and whether
 * it is a depth, block-compressed or typeless format. The size lookup and the block-compressed
 * test rely on the numeric order of the enumeration; the other two name their formats.
 */
#include "ferrin/render_format.h"

#include <array>

namespace ferrin {

namespace {

// Indexed by enumerator value, so entries must follow the enumeration's order; a missing trailing
// entry would silently become 0. BC entries are bytes per 4x4 block, not per texel: 8 for BC1
// makes a 256x256 level 64 * 64 * 8 = 32768 bytes.
constexpr std::array<std::uint8_t, renderFormatCount> formatSizes = {
    1,                                           // UNKNOWN
    16, 16, 16, 16,                              // R32G32B32A32
    12, 12, 12, 12,                              // R32G32B32
    8,  8,  8,  8,  8,  8,                       // R16G16B16A16
    8,  8,  8,  8,                               // R32G32
    4,  4,  4,  4,  4,  4,                       // R8G8B8A8, B8G8R8A8
    4,  4,  4,  4,  4,  4,                       // R16G16
    4,  4,  8,  4,  4,  4,                       // R32 and the 32-bit depths
    2,  2,  2,  2,  2,                           // R8G8
    2,  2,  2,  2,  2,  2,  2,                   // R16, D16
    1,  1,  1,  1,  1,                           // R8
    8,  8,  8,  16, 16, 16, 16, 16, 16, 8, 8, 8, // BC1 to BC4
    16, 16, 16, 16, 16, 16, 16, 16, 16,          // BC5 to BC7
};

} // namespace

std::uint32_t renderFormatSize(RenderFormat format) {
    const auto value = static_cast<std::uint32_t>(format);
    // A value beyond the table gets 1, as UNKNOWN does.
    return value < formatSizes.size() ? formatSizes[value] : 1;
}

// Typeless formats answer false, even R32_TYPELESS.
bool isDepthFormat(RenderFormat format) {
    return format == RenderFormat::D32_FLOAT || format == RenderFormat::D32_FLOAT_S8_UINT ||
           format == RenderFormat::D16_UNORM;
}

bool isBlockCompressedFormat(RenderFormat format) {
    const auto value = static_cast<std::uint32_t>(format);
    // Holds only while the BC formats end the enumeration; any format added after them would count
    // as compressed.
    return value >= static_cast<std::uint32_t>(RenderFormat::BC1_TYPELESS) && value < renderFormatCount;
}

bool isTypelessFormat(RenderFormat format) {
    switch (format) {
    case RenderFormat::R32G32B32A32_TYPELESS:
    case RenderFormat::R32G32B32_TYPELESS:
    case RenderFormat::R16G16B16A16_TYPELESS:
    case RenderFormat::R32G32_TYPELESS:
    case RenderFormat::R8G8B8A8_TYPELESS:
    case RenderFormat::R16G16_TYPELESS:
    case RenderFormat::R32_TYPELESS:
    case RenderFormat::R8G8_TYPELESS:
    case RenderFormat::R16_TYPELESS:
    case RenderFormat::R8_TYPELESS:
    case RenderFormat::BC1_TYPELESS:
    case RenderFormat::BC2_TYPELESS:
    case RenderFormat::BC3_TYPELESS:
    case RenderFormat::BC4_TYPELESS:
    case RenderFormat::BC5_TYPELESS:
    case RenderFormat::BC6H_TYPELESS:
    case RenderFormat::BC7_TYPELESS:
        return true;
    // A new typeless format lands here until listed above.
    default:
        return false;
    }
}

} // namespace ferrin
