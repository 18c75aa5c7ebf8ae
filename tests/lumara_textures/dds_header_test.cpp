// DDS headers: the FourCC and channel-mask tables, the DX10 extension's dimensions, cube maps, the
// magic, and files that lie about their sizes; the DXGI helpers the loader lays mips out with.
#include "lumara/textures/dds_header.h"
#include "lumara/textures/dxgi_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace dds_header_test {

using Lumara::DDSDescriptor;

// The bit in `pixelFlags` that makes the code field name the format. With `rgbFlag` the bit count
// and the channel masks name it instead.
constexpr uint32_t fourCCFlag = 0x4;
constexpr uint32_t rgbFlag = 0x40;

// A 128-byte legacy header (148 with dx10) of the given size and pixel format.
struct Header {
    // The defaults give an 8 x 4 image with one mip and no kind of pixel, so a test has to set
    // `pixelFlags` and then either `code` or the bit count and masks to get a format.
    uint32_t width = 8, height = 4, depth = 0, mips = 1, flags = 0x1007;
    uint32_t pixelFlags = 0, code = 0, bits = 0, r = 0, g = 0, b = 0, a = 0, caps2 = 0;
    // Lengthens the header and writes the four fields below, but leaves `code` alone: a test of
    // the extension also sets `code` to "DX10".
    bool dx10 = false;
    uint32_t dxgi = 0, dimension = 3, misc = 0, arraySize = 1;

    // Offsets count from the start of the file, the magic's 4 bytes included: 4 + 124 is the
    // legacy 128, and the extension adds 20. The buffer starts zeroed, so a field that is not put,
    // such as the one at offset 20, reads as 0. Values are copied in the host's byte order, which
    // is the file's on a little-endian machine.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(dx10 ? 148 : 128, 0);
        std::memcpy(out.data(), "DDS ", 4);
        auto put = [&](size_t offset, uint32_t value) { std::memcpy(&out[offset], &value, 4); };
        put(4, 124);
        put(8, flags);
        put(12, height);
        put(16, width);
        put(24, depth);
        put(28, mips);
        // The pixel format block states its own size: eight 4-byte fields, from offset 76 up to
        // 108.
        put(76, 32);
        put(80, pixelFlags);
        put(84, code);
        put(88, bits);
        put(92, r);
        put(96, g);
        put(100, b);
        put(104, a);
        put(108, 0x1000);
        put(112, caps2);
        // Four fields of the five in the extension are put; the last, at offset 144, stays zero.
        if (dx10) {
            put(128, dxgi);
            put(132, dimension);
            put(136, misc);
            put(140, arraySize);
        }
        return out;
    }
};

// Keeps the four characters in memory order, so that `put` writes the same characters back into
// the file. The text must hold at least four characters, as four are copied whatever its length.
uint32_t code(const char* text) {
    uint32_t value;
    std::memcpy(&value, text, 4);
    return value;
}

// For headers that must decode. `decodeDDSHeader` returns true on failure, hence the EXPECT_FALSE.
// A failed expectation does not stop the function, so the caller still gets a descriptor and its
// own checks run too.
DDSDescriptor decoded(const Header& header) {
    const std::vector<uint8_t> bytes = header.bytes();
    DDSDescriptor descriptor;
    EXPECT_FALSE(Lumara::decodeDDSHeader(bytes.data(), bytes.size(), descriptor));
    return descriptor;
}

// The code field holds either four letters or a plain number, and both go through the same lookup.
// Different codes may share a format: "DXT2" and "DXT3" both give 74. The last two rows are codes
// off the table: the header still decodes, with format 0, so a caller has to check the format as
// well as the result.
TEST(DDSHeader, FourCCCodesSelectTheirFormats) {
    const struct {
        uint32_t code;
        uint32_t dxgi;
    } rows[] = {{code("DXT1"), 71},
                {code("DXT2"), 74},
                {code("DXT3"), 74},
                {code("DXT4"), 77},
                {code("DXT5"), 77},
                {code("ATI1"), 80},
                {code("BC4U"), 80},
                {code("BC4S"), 81},
                {code("ATI2"), 83},
                {code("BC5U"), 83},
                {code("BC5S"), 84},
                {code("RGBG"), 68},
                {code("GRGB"), 69},
                {code("YUY2"), 107},
                {23, 85},
                {25, 86},
                {26, 115},
                {28, 61},
                {31, 24},
                {36, 11},
                {110, 13},
                {111, 54},
                {112, 34},
                {113, 10},
                {114, 41},
                {115, 16},
                {116, 2},
                {code("DXT9"), 0},
                {24, 0}};
    for (const auto& row : rows) {
        Header header;
        header.pixelFlags = fourCCFlag;
        header.code = row.code;
        EXPECT_EQ(decoded(header).format, row.dxgi) << std::hex << row.code;
    }
}

// A row must match in kind, bit count and masks together. The alpha mask counts even without the
// 0x1 flag, as the first row shows by giving 28. At 24 bits it is ignored: 0x12345678 there still
// gives 88, the format of 32-bit pixels without alpha. Masks that match no entry give format 0,
// not a failed decode.
TEST(DDSHeader, ChannelMasksSelectTheirFormats) {
    // Kinds of pixel beside `rgbFlag`. The same masks mean different formats under each: 0xFF,
    // 0xFF00, 0xFF0000 and 0xFF000000 at 32 bits give 28 as RGB and 31 as bump.
    constexpr uint32_t luminance = 0x20000, alpha = 0x2, bump = 0x80000;
    const struct {
        uint32_t flags, bits, r, g, b, a, dxgi;
    } rows[] = {
        {rgbFlag, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 28},
        {rgbFlag | 0x1, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 87},
        {rgbFlag, 32, 0xFF0000, 0xFF00, 0xFF, 0, 88},
        {rgbFlag, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 24},
        {rgbFlag, 32, 0xFFFF, 0xFFFF0000, 0, 0, 35},
        {rgbFlag, 32, 0xFFFFFFFF, 0, 0, 0, 41},
        {rgbFlag, 24, 0xFF0000, 0xFF00, 0xFF, 0x12345678, 88},
        {rgbFlag, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 86},
        {rgbFlag, 16, 0xF800, 0x7E0, 0x1F, 0, 85},
        {rgbFlag, 16, 0xF00, 0xF0, 0xF, 0xF000, 115},
        {luminance, 8, 0xFF, 0, 0, 0, 61},
        {luminance, 8, 0xFF, 0, 0, 0xFF00, 49},
        {luminance, 16, 0xFF, 0, 0, 0xFF00, 49},
        {luminance, 16, 0xFFFF, 0, 0, 0, 56},
        {alpha, 8, 0, 0, 0, 0xFF, 65},
        {bump, 16, 0xFF, 0xFF00, 0, 0, 51},
        {bump, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 31},
        {bump, 32, 0xFFFF, 0xFFFF0000, 0, 0, 37},
        {rgbFlag, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF, 0}, // alpha mask off the table
        {rgbFlag, 16, 0xFF, 0, 0, 0, 0},                // masks of an 8-bit row at 16 bits
        {0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0}, // no kind of pixel named
    };
    for (const auto& row : rows) {
        Header header;
        header.pixelFlags = row.flags;
        header.bits = row.bits;
        header.r = row.r;
        header.g = row.g;
        header.b = row.b;
        header.a = row.a;
        // The flags, bit count and red mask are printed in hex to tell the rows apart, since one
        // expectation serves them all.
        EXPECT_EQ(decoded(header).format, row.dxgi)
            << std::hex << row.flags << " " << row.bits << " " << row.r;
    }
}

// A side of 6 is no multiple of the 4-texel block, so rounding shows in the pitches: (6 + 3) / 4
// is 2 blocks of 8 bytes, a row pitch of 16. Six rows over a block height of 4 then give 16 x 6 /
// 4 = 24, where two whole block rows would give 32.
TEST(DDSHeader, LayoutOfBlockAndPixelFormats) {
    Header header;
    header.width = 6;
    header.height = 6;
    // A mip count of zero is read as one mip, the image itself.
    header.mips = 0;
    header.pixelFlags = fourCCFlag;
    header.code = code("DXT1");
    DDSDescriptor bc1 = decoded(header);
    EXPECT_EQ(bc1.type, DDSDescriptor::Texture2D);
    EXPECT_EQ(bc1.numMips, 1u);
    EXPECT_EQ(bc1.depth, 1u);
    EXPECT_EQ(bc1.bitsPerPixelOrBlock, 64u);
    EXPECT_EQ(bc1.blockWidth, 4u);
    EXPECT_EQ(bc1.blockHeight, 4u);
    EXPECT_TRUE(bc1.compressed);
    EXPECT_FALSE(bc1.srgb);
    EXPECT_EQ(bc1.rowPitch, 16u);   // two 8-byte blocks
    EXPECT_EQ(bc1.depthPitch, 24u); // rowPitch x height / block height, the height not widened
    EXPECT_EQ(bc1.headerSize, 128u);

    // The same 6 x 6 image with the format taken from the extension. Four bytes a pixel make a row
    // of 24 bytes and a slice of 24 x 6 = 144; the pixels start 20 bytes later, at 148.
    header.dx10 = true;
    header.code = code("DX10");
    header.dxgi = 91; // B8G8R8A8_UNORM_SRGB
    DDSDescriptor srgb = decoded(header);
    EXPECT_EQ(srgb.format, 91u);
    EXPECT_TRUE(srgb.srgb);
    EXPECT_FALSE(srgb.compressed);
    EXPECT_EQ(srgb.rowPitch, 24u);
    EXPECT_EQ(srgb.depthPitch, 144u);
    EXPECT_EQ(srgb.headerSize, 148u);
}

// Depth and array size are set for every row of the extension's table, so that the one a dimension
// does not use is seen to be replaced by 1: a volume keeps depth 5 and drops the 3, the others
// keep the 3 and drop the 5. A cube's array size stays 3, not multiplied by its six faces.
TEST(DDSHeader, DimensionsOfTheExtensionAndTheLegacyCapabilities) {
    Header header;
    header.pixelFlags = fourCCFlag;
    header.code = code("DX10");
    header.dx10 = true;
    header.dxgi = 28;
    header.depth = 5;
    header.arraySize = 3;
    const struct {
        uint32_t dimension, misc, type, depth, arraySize;
    } rows[] = {{4, 0, DDSDescriptor::Texture3D, 5, 1},
                {3, 0, DDSDescriptor::Texture2D, 1, 3},
                {3, 0x4, DDSDescriptor::Cube, 1, 3},
                {2, 0, DDSDescriptor::Texture1D, 1, 3}};
    for (const auto& row : rows) {
        header.dimension = row.dimension;
        header.misc = row.misc;
        const DDSDescriptor d = decoded(header);
        EXPECT_EQ(d.type, row.type) << row.dimension;
        EXPECT_EQ(d.depth, row.depth) << row.dimension;
        EXPECT_EQ(d.arraySize, row.arraySize) << row.dimension;
    }

    Header legacy;
    legacy.pixelFlags = fourCCFlag;
    legacy.code = code("DXT5");
    // Either sign of a volume is enough alone: first the capability bit without the depth flag,
    // then the depth flag without the capability bit.
    legacy.caps2 = 0x200000; // volume
    legacy.depth = 4;
    EXPECT_EQ(decoded(legacy).type, DDSDescriptor::Texture3D);
    legacy.caps2 = 0;
    legacy.flags |= 0x800000; // depth flag
    EXPECT_EQ(decoded(legacy).type, DDSDescriptor::Texture3D);
    // The depth flag must go before the cube is tried, as it makes a volume by itself. The depth
    // field stays 4, and the cube must still report 1.
    legacy.flags &= ~0x800000u;
    // 0x200 marks a cube map and 0xFC00 is its six face bits, 0x400 to 0x8000, all set.
    legacy.caps2 = 0x200 | 0xFC00;
    const DDSDescriptor cube = decoded(legacy);
    EXPECT_EQ(cube.type, DDSDescriptor::Cube);
    EXPECT_EQ(cube.depth, 1u);
}

// True from the decoder means refusal. One descriptor serves all the calls, and its contents after
// a refusal are not looked at.
TEST(DDSHeader, UnusableFilesFail) {
    DDSDescriptor descriptor;
    Header cube;
    cube.pixelFlags = fourCCFlag;
    cube.code = code("DXT1");
    cube.caps2 = 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000; // five faces
    std::vector<uint8_t> bytes = cube.bytes();
    EXPECT_TRUE(Lumara::decodeDDSHeader(bytes.data(), bytes.size(), descriptor));

    Header plain;
    plain.pixelFlags = fourCCFlag;
    plain.code = code("DXT1");
    bytes = plain.bytes();
    bytes[3] = 'X';
    EXPECT_TRUE(Lumara::decodeDDSHeader(bytes.data(), bytes.size(), descriptor))
        << "\"DDS\" and another byte";
    bytes = plain.bytes();
    // The buffer holds all 128 bytes; only the stated size is one short, so the decoder has to go
    // by the size it is given.
    EXPECT_TRUE(Lumara::decodeDDSHeader(bytes.data(), 127, descriptor)) << "short header";

    Header extended = plain;
    extended.code = code("DX10");
    extended.dx10 = true;
    bytes = extended.bytes();
    EXPECT_TRUE(Lumara::decodeDDSHeader(bytes.data(), 147, descriptor)) << "short extension";

    // One past 16,384 on each side in turn, then 16 mips for an 8 x 4 image, whose sides halve to
    // 1 in four (8, 4, 2, 1), then sides whose product overflows 32 bits.
    const struct {
        uint32_t width, height, mips;
    } oversized[] = {{16385, 4, 1}, {4, 16385, 1}, {8, 4, 16}, {0xFFFFFFFF, 0xFFFFFFFF, 1}};
    for (const auto& row : oversized) {
        Header header = plain;
        header.width = row.width;
        header.height = row.height;
        header.mips = row.mips;
        bytes = header.bytes();
        EXPECT_TRUE(Lumara::decodeDDSHeader(bytes.data(), bytes.size(), descriptor))
            << row.width << "x" << row.height;
    }
    // Neither side goes past 16,384, yet 16384 x 16384 x 16 is exactly 2 to the 32nd, which wraps
    // to 0 in 32-bit arithmetic: the size has to be worked out in a wider type to be refused.
    Header huge = extended;
    huge.width = huge.height = 16384;
    huge.dxgi = 2; // 16 bytes a pixel: 4 GiB
    bytes = huge.bytes();
    EXPECT_TRUE(Lumara::decodeDDSHeader(bytes.data(), bytes.size(), descriptor));
}

// The bits are for a pixel, or for a whole 4 x 4 block where the block width is 4. A number
// without a render format still has a size, as 85 has 16 bits. Some sizes are not whole bytes (1
// bit for 66, 12 for 103), so a row's bits must be multiplied out before dividing by 8.
TEST(DXGIFormats, RenderFormatsBitsAndBlocks) {
    using ferrin::RenderFormat;
    const struct {
        uint32_t dxgi;
        RenderFormat format;
        uint32_t bits, blockWidth;
    } rows[] = {
        {0, RenderFormat::UNKNOWN, 32, 1},         {2, RenderFormat::R32G32B32A32_FLOAT, 128, 1},
        {6, RenderFormat::R32G32B32_FLOAT, 96, 1}, {11, RenderFormat::R16G16B16A16_UNORM, 64, 1},
        {24, RenderFormat::UNKNOWN, 32, 1}, // R10G10B10A2 has no render format
        {28, RenderFormat::R8G8B8A8_UNORM, 32, 1}, {29, RenderFormat::UNKNOWN, 32, 1},
        {49, RenderFormat::R8G8_UNORM, 16, 1},     {61, RenderFormat::R8_UNORM, 8, 1},
        {65, RenderFormat::UNKNOWN, 8, 1}, // A8
        {66, RenderFormat::UNKNOWN, 1, 1},         {71, RenderFormat::BC1_UNORM, 64, 4},
        {72, RenderFormat::BC1_UNORM_SRGB, 64, 4}, {74, RenderFormat::BC2_UNORM, 128, 4},
        {77, RenderFormat::BC3_UNORM, 128, 4},     {80, RenderFormat::BC4_UNORM, 64, 4},
        {84, RenderFormat::BC5_SNORM, 128, 4},     {85, RenderFormat::UNKNOWN, 16, 1}, // B5G6R5
        {87, RenderFormat::B8G8R8A8_UNORM, 32, 1}, {88, RenderFormat::UNKNOWN, 32, 1},
        {95, RenderFormat::BC6H_UF16, 128, 4},     {99, RenderFormat::BC7_UNORM_SRGB, 128, 4},
        {103, RenderFormat::UNKNOWN, 12, 1},       {104, RenderFormat::UNKNOWN, 24, 1},
        {113, RenderFormat::UNKNOWN, 8, 1},        {115, RenderFormat::UNKNOWN, 16, 1},
        {116, RenderFormat::UNKNOWN, 32, 1},       {133, RenderFormat::UNKNOWN, 128, 1},
        {187, RenderFormat::UNKNOWN, 128, 1},      {188, RenderFormat::UNKNOWN, 32, 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Lumara::renderFormatFromDXGI(row.dxgi), row.format) << row.dxgi;
        EXPECT_EQ(Lumara::dxgiBitsPerPixelOrBlock(row.dxgi), row.bits) << row.dxgi;
        EXPECT_EQ(Lumara::dxgiBlockSize(row.dxgi).width, row.blockWidth) << row.dxgi;
        // Width and height are compared with the same column: the blocks in this table are square.
        EXPECT_EQ(Lumara::dxgiBlockSize(row.dxgi).height, row.blockWidth) << row.dxgi;
    }
}

} // namespace dds_header_test
