/*
 * Decodes the header at the start of a DDS file into a format number, a texture type and the row
 * and image sizes. decodeDDSHeader takes the format from the DX10 extension when there is one, and
 * otherwise from formatOfFourCC or formatOfMasks, which both give 0 for a description they do not
 * know. Layout figures are then computed from the format through the DXGI helpers. The result is
 * built in a local descriptor and copied out at the end, so a refused file leaves the caller's
 * descriptor untouched.
 */
#include "lumara/textures/dds_header.h"

#include "lumara/textures/dxgi_formats.h"

#include <algorithm>
#include <cstring>

namespace Lumara {
namespace {

// The prefix tells which header word a bit is tested in: ddpf at byte 80, ddsd at 8, caps2 at 112
// and dx10Misc at 136 in the extension. caps2AllFaces is the six face bits together.
constexpr uint32_t ddpfAlpha = 0x2;
constexpr uint32_t ddpfFourCC = 0x4;
constexpr uint32_t ddpfRGB = 0x40;
constexpr uint32_t ddpfLuminance = 0x20000;
constexpr uint32_t ddpfBumpDuDv = 0x80000;
constexpr uint32_t ddsdDepth = 0x800000;
constexpr uint32_t caps2Cubemap = 0x200;
constexpr uint32_t caps2AllFaces = 0xFC00;
constexpr uint32_t caps2Volume = 0x200000;
constexpr uint32_t dx10MiscTextureCube = 0x4;

// DXGI numbers the tables name.
enum Dxgi : uint32_t {
    // These values go straight into the descriptor's format and are compared with numbers read
    // from files, so they must stay equal to the DXGI_FORMAT values.
    R16G16B16A16_FLOAT = 10,
    R16G16B16A16_UNORM = 11,
    R16G16B16A16_SNORM = 13,
    R32G32_FLOAT = 16,
    R32G32B32A32_FLOAT = 2,
    R10G10B10A2_UNORM = 24,
    R8G8B8A8_UNORM = 28,
    R8G8B8A8_UNORM_SRGB = 29,
    R8G8B8A8_SNORM = 31,
    R16G16_FLOAT = 34,
    R16G16_UNORM = 35,
    R16G16_SNORM = 37,
    R32_FLOAT = 41,
    R8G8_UNORM = 49,
    R8G8_SNORM = 51,
    R16_FLOAT = 54,
    R16_UNORM = 56,
    R8_UNORM = 61,
    A8_UNORM = 65,
    R8G8_B8G8_UNORM = 68,
    G8R8_G8B8_UNORM = 69,
    BC1_UNORM = 71,
    BC1_UNORM_SRGB = 72,
    BC2_UNORM = 74,
    BC2_UNORM_SRGB = 75,
    BC3_UNORM = 77,
    BC3_UNORM_SRGB = 78,
    BC4_UNORM = 80,
    BC4_SNORM = 81,
    BC5_UNORM = 83,
    BC5_SNORM = 84,
    B5G6R5_UNORM = 85,
    B5G5R5A1_UNORM = 86,
    B8G8R8A8_UNORM = 87,
    B8G8R8X8_UNORM = 88,
    B8G8R8A8_UNORM_SRGB = 91,
    B8G8R8X8_UNORM_SRGB = 93,
    BC7_UNORM_SRGB = 99,
    YUY2 = 107,
    B4G4R4A4_UNORM = 115,
};

constexpr uint32_t fourCC(const char (&code)[5]) {
    // The first character lands in the low byte, matching a little-endian read of the file: "DXT1"
    // gives 0x31545844. The casts to uint8_t keep a negative char from spreading its sign into the
    // higher bytes.
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// The copy allows any alignment of the buffer. No bounds are checked, so the caller must have made
// sure that offset + 4 bytes exist.
uint32_t word(const uint8_t* bytes, size_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

uint32_t formatOfFourCC(uint32_t code) {
    struct Row {
        uint32_t code;
        uint32_t format;
    };
    // DXT2 and DXT4 differ from DXT3 and DXT5 only in premultiplied alpha, a distinction the DXGI
    // format cannot carry. The numeric rows serve files that store a plain format number in the
    // FourCC field, so 113 gives R16G16B16A16_FLOAT.
    static const Row rows[] = {
        {fourCC("DXT1"), BC1_UNORM},
        {fourCC("DXT2"), BC2_UNORM},
        {fourCC("DXT3"), BC2_UNORM},
        {fourCC("DXT4"), BC3_UNORM},
        {fourCC("DXT5"), BC3_UNORM},
        {fourCC("ATI1"), BC4_UNORM},
        {fourCC("BC4U"), BC4_UNORM},
        {fourCC("BC4S"), BC4_SNORM},
        {fourCC("ATI2"), BC5_UNORM},
        {fourCC("BC5U"), BC5_UNORM},
        {fourCC("BC5S"), BC5_SNORM},
        {fourCC("RGBG"), R8G8_B8G8_UNORM},
        {fourCC("GRGB"), G8R8_G8B8_UNORM},
        {fourCC("YUY2"), YUY2},
        {23, B5G6R5_UNORM},
        {25, B5G5R5A1_UNORM},
        {26, B4G4R4A4_UNORM},
        {28, R8_UNORM},
        {31, R10G10B10A2_UNORM},
        {36, R16G16B16A16_UNORM},
        {110, R16G16B16A16_SNORM},
        {111, R16_FLOAT},
        {112, R16G16_FLOAT},
        {113, R16G16B16A16_FLOAT},
        {114, R32_FLOAT},
        {115, R32G32_FLOAT},
        {116, R32G32B32A32_FLOAT},
    };
    for (const Row& row : rows) {
        if (row.code == code) return row.format;
    }
    return 0;
}

// The format of a pixel-format description without a FourCC code, from its flags, bit count and
// channel masks; 0 for any combination the table does not hold.
uint32_t formatOfMasks(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    struct Row {
        uint32_t flag;
        uint32_t bits;
        uint32_t r, g, b, a;
        bool anyAlpha; // the alpha mask is not compared
        bool anyMask;  // no mask is compared
        uint32_t format;
    };
    // Masks alone tell channel orders apart. At 32 bits a red mask of 0xFF selects R8G8B8A8;
    // 0xFF0000 selects B8G8R8A8 with alpha mask 0xFF000000, or B8G8R8X8 with alpha mask 0.
    static const Row rows[] = {
        {ddpfRGB, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, false, R8G8B8A8_UNORM},
        {ddpfRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false, false, B8G8R8A8_UNORM},
        {ddpfRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, false, false, B8G8R8X8_UNORM},
        {ddpfRGB, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, false, false, R10G10B10A2_UNORM},
        {ddpfRGB, 32, 0xFFFF, 0xFFFF0000, 0, 0, false, false, R16G16_UNORM},
        {ddpfRGB, 32, 0xFFFFFFFF, 0, 0, 0, false, false, R32_FLOAT},
        {ddpfRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, true, false, B8G8R8X8_UNORM},
        {ddpfRGB, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, false, false, B5G5R5A1_UNORM},
        {ddpfRGB, 16, 0xF800, 0x7E0, 0x1F, 0, false, false, B5G6R5_UNORM},
        {ddpfRGB, 16, 0xF00, 0xF0, 0xF, 0xF000, false, false, B4G4R4A4_UNORM},
        {ddpfLuminance, 8, 0xFF, 0, 0, 0, false, false, R8_UNORM},
        {ddpfLuminance, 8, 0xFF, 0, 0, 0xFF00, false, false, R8G8_UNORM},
        {ddpfLuminance, 16, 0xFF, 0, 0, 0xFF00, false, false, R8G8_UNORM},
        {ddpfLuminance, 16, 0xFFFF, 0, 0, 0, false, false, R16_UNORM},
        {ddpfAlpha, 8, 0, 0, 0, 0, false, true, A8_UNORM},
        {ddpfBumpDuDv, 16, 0xFF, 0xFF00, 0, 0, false, false, R8G8_SNORM},
        {ddpfBumpDuDv, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, false, R8G8B8A8_SNORM},
        {ddpfBumpDuDv, 32, 0xFFFF, 0xFFFF0000, 0, 0, false, false, R16G16_SNORM},
    };
    // A description names one kind of pixel; RGB is tried first, then luminance, alpha and bump maps.
    uint32_t kind = 0;
    // The first flag found decides, with no second try: a description flagged both RGB and
    // luminance is compared with the RGB rows only. With none of the flags set, kind stays 0,
    // which no row has, and the result is 0.
    for (uint32_t flag : {ddpfRGB, ddpfLuminance, ddpfAlpha, ddpfBumpDuDv}) {
        if ((flags & flag) != 0) {
            kind = flag;
            break;
        }
    }
    for (const Row& row : rows) {
        if (row.flag != kind || row.bits != bits) continue;
        if (row.anyMask) return row.format;
        if (row.r == r && row.g == g && row.b == b && (row.anyAlpha || row.a == a)) return row.format;
    }
    return 0;
}

// The FourCC and mask tables hold no sRGB format, so only a file with the DX10 extension can make
// this true.
bool isSRGB(uint32_t format) {
    switch (format) {
    case R8G8B8A8_UNORM_SRGB:
    case B8G8R8A8_UNORM_SRGB:
    case B8G8R8X8_UNORM_SRGB:
    case BC1_UNORM_SRGB:
    case BC2_UNORM_SRGB:
    case BC3_UNORM_SRGB:
    case BC7_UNORM_SRGB:
        return true;
    default:
        return false;
    }
}

} // namespace

bool decodeDDSHeader(const uint8_t* bytes, size_t size, DDSDescriptor& descriptor) {
    // The order of the tests matters: the pointer and the size are checked before the magic is
    // read. The 128 bytes are the magic plus the 124-byte header, which covers each offset read
    // before the extension.
    if (bytes == nullptr || size < 128 || std::memcmp(bytes, "DDS ", 4) != 0) return true;
    DDSDescriptor d;
    const uint32_t headerFlags = word(bytes, 8);
    // A size or mip count of 0 is read as 1, so a header that leaves depth or mips unset describes
    // a single slice or level.
    d.height = std::max(word(bytes, 12), 1u);
    d.width = std::max(word(bytes, 16), 1u);
    d.depth = std::max(word(bytes, 24), 1u);
    d.numMips = std::max(word(bytes, 28), 1u);
    const uint32_t pixelFlags = word(bytes, 80);
    const uint32_t code = word(bytes, 84);
    const uint32_t caps2 = word(bytes, 112);
    // Must come before the pitch arithmetic, which relies on these limits.
    if (d.width > ddsMaxDimension || d.height > ddsMaxDimension || d.depth > ddsMaxDimension ||
        d.numMips > ddsMaxMips) {
        return true;
    }

    // The extension adds 20 bytes after the legacy header, hence the second size check before byte
    // 128 is touched. In this branch the caps2 bits are ignored and the extension alone sets the
    // type.
    if ((pixelFlags & ddpfFourCC) != 0 && code == fourCC("DX10")) {
        if (size < 148) return true;
        d.format = word(bytes, 128);
        const uint32_t dimension = word(bytes, 132);
        const uint32_t miscFlags = word(bytes, 136);
        d.arraySize = word(bytes, 140);
        // Resource dimensions 2, 3 and 4 are 1D, 2D and 3D. Only a volume keeps the header's
        // depth, and it is never an array; another dimension value leaves the default type,
        // Texture2D.
        if (dimension == 4) {
            d.type = DDSDescriptor::Texture3D;
            d.arraySize = 1;
        } else if (dimension == 3) {
            d.depth = 1;
            d.type = (miscFlags & dx10MiscTextureCube) != 0 ? DDSDescriptor::Cube : DDSDescriptor::Texture2D;
        } else if (dimension == 2) {
            d.depth = 1;
            d.type = DDSDescriptor::Texture1D;
        }
        d.headerSize = 148;
    } else {
        if ((pixelFlags & ddpfFourCC) != 0) {
            d.format = formatOfFourCC(code);
        } else {
            d.format = formatOfMasks(pixelFlags, word(bytes, 88), word(bytes, 92), word(bytes, 96),
                                     word(bytes, 100), word(bytes, 104));
        }
        // Either sign of a volume is enough, and it is tested before the cube bit, so a header
        // with both is a volume.
        if ((caps2 & caps2Volume) != 0 || (headerFlags & ddsdDepth) != 0) {
            d.type = DDSDescriptor::Texture3D;
        } else if ((caps2 & caps2Cubemap) != 0) {
            // A caps2 of 0xFE00 has the cube bit and all six faces and passes; 0x600 names a
            // single face and is refused.
            if ((caps2 & caps2AllFaces) != caps2AllFaces) return true;
            d.type = DDSDescriptor::Cube;
            d.depth = 1;
            d.arraySize = 1;
        }
        d.headerSize = 128;
    }

    d.bitsPerPixelOrBlock = dxgiBitsPerPixelOrBlock(d.format);
    const DXGIBlockSize block = dxgiBlockSize(d.format);
    d.blockWidth = block.width;
    d.blockHeight = block.height;
    // Follows from the block width alone, so a format whose blocks are one pixel wide counts as
    // uncompressed.
    d.compressed = block.width > 1;
    d.srgb = isSRGB(d.format);
    // Within the limits above a row fits 32 bits; a whole image of 16-byte pixels may not.
    d.rowPitch = ((d.width + d.blockWidth - 1) / d.blockWidth * d.bitsPerPixelOrBlock + 7) / 8;
    const uint64_t depthPitch = uint64_t(d.rowPitch) * d.height / d.blockHeight;
    // At 16384 x 16384 with 16-byte pixels the product is exactly 2^32, one more than the field
    // can hold, so the file is refused; 16383 rows would still fit.
    if (depthPitch > UINT32_MAX) return true;
    d.depthPitch = uint32_t(depthPitch);
    descriptor = d;
    return false;
}

} // namespace Lumara
