// DDS file headers: the magic, the legacy pixel-format description (FourCC codes and channel masks)
// and the DX10 extension, turned into the format and layout the texture loader uploads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Lumara {

struct DDSDescriptor {
    enum Type : uint32_t { Texture1D = 0, Texture2D = 1, Texture3D = 2, Cube = 3 };

    uint32_t format = 0; // DXGI format number
    uint32_t type = Texture2D;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t numMips = 1;
    uint32_t arraySize = 1;
    uint32_t rowPitch = 0;   // bytes of one row of pixels or blocks
    uint32_t depthPitch = 0; // rowPitch x height / block height
    uint32_t bitsPerPixelOrBlock = 0;
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    bool compressed = false;
    bool srgb = false;
    uint32_t headerSize = 128; // 148 with the DX10 extension
};

// Files larger than this in width or height, or with more mips, are refused rather than trusted.
inline constexpr uint32_t ddsMaxDimension = 16384;
inline constexpr uint32_t ddsMaxMips = 15;

// False on success; true when the bytes are not a usable DDS file (no "DDS " magic, too short for
// their header, a cube map without all six faces, or sizes past the limits above).
bool decodeDDSHeader(const uint8_t* bytes, size_t size, DDSDescriptor& descriptor);

} // namespace Lumara
