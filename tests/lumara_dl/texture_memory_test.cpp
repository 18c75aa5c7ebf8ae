// The texture memory loads byte for byte on small RDRAM fixtures, the TMEM size test, and the
// background hash against xxhsum over the same bytes.
#include "lumara/dl/texture_memory.h"
#include "runtime/guest_memory.h"
#include "tests/host/temp_folder.h"
#include "tests/support/xxhsum_oracle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace texture_memory_test {

using Lumara::TextureImage;
using Lumara::TileDescriptor;
using Lumara::TMEM;

// A small RDRAM whose console-order byte a holds pattern(a), stored as guest memory stores it.
struct Rdram {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(64 * 1024);

    Rdram() {
        for (uint32_t a = 0; a < bytes.size(); a++) {
            // Writes through the guest accessor, so the host layout may differ from console order.
            // Expectations therefore compare with pattern(a) and not with bytes[a].
            vexil::guest::write_u8(bytes.data(), 0x80000000u | a, pattern(a));
        }
    }
    // The second term tells 256-byte blocks apart, since a * 7 alone repeats after 256: pattern(0)
    // is 1 and pattern(0x100) is 14. A load from the wrong block would otherwise go unnoticed.
    static uint8_t pattern(uint32_t a) { return static_cast<uint8_t>(a * 7 + (a >> 8) * 13 + 1); }
    Lumara::RDRAMView view() const { return {bytes.data(), static_cast<uint32_t>(bytes.size())}; }
};

// Corners are quarter texels for tile and palette loads, hence the shifts by 2 in the calls. Block
// loads pass the last texel unshifted in lrs and dxt in lrt. The line and tmem arguments count
// 8-byte words.
TileDescriptor tile(uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint16_t uls, uint16_t ult,
                    uint16_t lrs, uint16_t lrt) {
    TileDescriptor t;
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = tmem;
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    return t;
}

TEST(TextureMemory, TileLoadLayouts) {
    const Rdram rdram;
    const auto p = Rdram::pattern;
    {
        // 2x1 texels of 32-bit RGBA: red and green low, blue and alpha in the high half.
        TMEM tmem{};
        const TextureImage image{0x100, 0, 3, 2};
        ASSERT_TRUE(Lumara::loadTileIntoTMEM(tmem, tile(0, 3, 1, 0, 0, 0, 1 << 2, 0), image, rdram.view()));
        EXPECT_EQ((std::vector<uint8_t>(tmem.begin(), tmem.begin() + 4)),
                  (std::vector<uint8_t>{p(0x100), p(0x101), p(0x104), p(0x105)}));
        EXPECT_EQ((std::vector<uint8_t>(tmem.begin() + 0x800, tmem.begin() + 0x804)),
                  (std::vector<uint8_t>{p(0x102), p(0x103), p(0x106), p(0x107)}));
        // Two texels put four bytes in each half, so the rest of the word stays zero.
        EXPECT_EQ(tmem[4], 0);
        EXPECT_EQ(tmem[0x804], 0);
    }
    {
        // Two rows of 4 16-bit texels, line 1: the second row lands 8 bytes on with its halves swapped.
        TMEM tmem{};
        const TextureImage image{0x200, 0, 2, 4};
        ASSERT_TRUE(
            Lumara::loadTileIntoTMEM(tmem, tile(0, 2, 1, 2, 0, 0, 3 << 2, 1 << 2), image, rdram.view()));
        for (uint32_t i = 0; i < 8; i++) {
            EXPECT_EQ(tmem[16 + i], p(0x200 + i)) << i;
            // XOR with 4 swaps the halves of an 8-byte word: source byte 0 lands at 28 and byte 4
            // at 24.
            EXPECT_EQ(tmem[24 + (i ^ 4)], p(0x208 + i)) << i;
        }
    }
}

TEST(TextureMemory, UnalignedSourcesReadTheSameBytes) {
    const Rdram rdram;
    // The addresses leave remainders 2, 3 and 1 when divided by 4, so together they cover each
    // misalignment within a 32-bit word.
    for (uint32_t address : {0x202u, 0x203u, 0x205u}) {
        TMEM tmem{};
        const TextureImage image{address, 0, 2, 4};
        ASSERT_TRUE(
            Lumara::loadTileIntoTMEM(tmem, tile(0, 2, 1, 0, 0, 0, 3 << 2, 1 << 2), image, rdram.view()));
        for (uint32_t i = 0; i < 8; i++) {
            EXPECT_EQ(tmem[i], Rdram::pattern(address + i)) << address << " " << i;
            EXPECT_EQ(tmem[8 + (i ^ 4)], Rdram::pattern(address + 8 + i)) << address << " " << i;
        }
    }
}

// Rows that a later row of the same load overwrites are skipped; what stays is the last 32 rows at
// their places, with the parity each has in the whole load.
TEST(TextureMemory, TileLoadSkipsOverwrittenRows) {
    const Rdram rdram;
    // At 128 bytes a row, TMEM holds 4096 / 128 = 32 rows, so 40 rows keep those from 8 on and 41
    // those from 9 on. The last case starts on an odd row, where parity counted from the first
    // kept row would come out wrong.
    const struct {
        uint32_t rows;
        uint32_t firstKept;
    } cases[] = {{32, 0}, {40, 8}, {41, 9}};
    for (const auto& c : cases) {
        TMEM tmem{};
        const TextureImage image{0x1000, 0, 2, 64}; // 128 bytes per row
        // Starting at byte 24 makes a row run across the end of TMEM: row 31 begins at 3992 and
        // its last bytes wrap to the start.
        const uint16_t tmemWords = 3;
        ASSERT_TRUE(Lumara::loadTileIntoTMEM(
            tmem, tile(0, 2, 16, tmemWords, 0, 0, 63 << 2, static_cast<uint16_t>((c.rows - 1) << 2)), image,
            rdram.view()));
        for (uint32_t row = c.firstKept; row < c.rows; row++) {
            // Wraps the row's start within 4096 bytes and keeps it on an 8-byte word, so the XOR
            // below stays inside each word.
            const uint32_t base = (tmemWords * 8 + row * 128) & 0xFF8;
            const uint32_t odd = (row & 1) * 4;
            for (uint32_t i = 0; i < 128; i++) {
                ASSERT_EQ(tmem[((base + i) ^ odd) & 0xFFF], Rdram::pattern(0x1000 + row * 128 + i))
                    << c.rows << " rows, row " << row << " byte " << i;
            }
        }
    }
}

TEST(TextureMemory, BlockAndPaletteLoads) {
    const Rdram rdram;
    const auto p = Rdram::pattern;
    {
        // dxt 0x800 (one half): every word flips the parity; line 0 keeps the words contiguous.
        TMEM tmem{};
        const TextureImage image{0x300, 0, 2, 0};
        // The last texel is 11, so 12 texels of two bytes fill three words.
        ASSERT_TRUE(Lumara::loadBlockIntoTMEM(tmem, tile(0, 2, 0, 0, 0, 0, 11, 0x800), image, rdram.view()));
        for (uint32_t word = 0; word < 3; word++) {
            for (uint32_t i = 0; i < 8; i++) {
                // Word 1 has its halves swapped, while words 0 and 2 are straight.
                EXPECT_EQ(tmem[word * 8 + (i ^ (word & 1) * 4)], p(0x300 + word * 8 + i)) << word << " " << i;
            }
        }
        EXPECT_EQ(tmem[24], 0);
    }
    {
        // 16 palette entries at TMEM 0x800, each written four times: 128 bytes.
        TMEM tmem{};
        const TextureImage image{0x400, 0, 2, 16};
        // Word 256 is byte 0x800, and the corners 0 to 15 select 16 entries.
        ASSERT_TRUE(
            Lumara::loadTLUTIntoTMEM(tmem, tile(0, 0, 0, 256, 0, 0, 15 << 2, 0), image, rdram.view()));
        for (uint32_t entry = 0; entry < 16; entry++) {
            for (uint32_t j = 0; j < 4; j++) {
                // An entry fills one 8-byte word with four copies of its two bytes, so entry 1
                // starts at 0x808.
                EXPECT_EQ(tmem[0x800 + entry * 8 + 2 * j], p(0x400 + 2 * entry)) << entry;
                EXPECT_EQ(tmem[0x800 + entry * 8 + 2 * j + 1], p(0x401 + 2 * entry)) << entry;
            }
        }
        // The bytes on either side of the 128 written must stay zero.
        EXPECT_EQ(tmem[0x880], 0);
        EXPECT_EQ(tmem[0x7FF], 0);
    }
}

// Each source begins or runs beyond the end of RDRAM. The range has to be checked before the first
// write, as a refused load must leave TMEM unchanged.
TEST(TextureMemory, SourcesOutsideRdramAreRefused) {
    const Rdram rdram;
    const uint32_t end = static_cast<uint32_t>(rdram.bytes.size());
    TMEM tmem{};
    // Four texels need 8 bytes and only 4 are left.
    EXPECT_FALSE(
        Lumara::loadTileIntoTMEM(tmem, tile(0, 2, 1, 0, 0, 0, 3 << 2, 0), {end - 4, 0, 2, 4}, rdram.view()));
    EXPECT_FALSE(
        Lumara::loadBlockIntoTMEM(tmem, tile(0, 2, 0, 0, 0, 0, 2047, 0), {end - 64, 0, 2, 0}, rdram.view()));
    // 256 entries take 512 bytes, and 0xFFFFFF00 + 512 wraps to 0x100 in 32 bits. An end computed
    // that way would look as if it were inside RDRAM.
    EXPECT_FALSE(Lumara::loadTLUTIntoTMEM(tmem, tile(0, 0, 0, 256, 0, 0, 255 << 2, 0),
                                          {0xFFFFFF00u, 0, 2, 16}, rdram.view()));
    // The row needs 16 bytes and only 8 are left.
    EXPECT_FALSE(
        Lumara::backgroundTextureHash({end - 8, 0, 2, 8}, {2, 0, 0, 7 << 2, 0, 2, 0, 0, 0}, rdram.view()));
    EXPECT_EQ(tmem, TMEM{});
    // An exact fit reaches the last byte and is taken.
    EXPECT_TRUE(
        Lumara::loadTileIntoTMEM(tmem, tile(0, 2, 1, 0, 0, 0, 3 << 2, 0), {end - 8, 0, 2, 4}, rdram.view()));
    EXPECT_EQ(tmem[7], Rdram::pattern(end - 1));
}

// The size is one row of texels plus height - 1 strides of line x 8 bytes, held against 4096
// bytes, or 2048 when half is set. Reaching the limit exactly is allowed: 33 texels give 66 + 31 x
// 64 = 2050 and are over the half. An empty tile must give false, not wrap at height - 1.
TEST(TextureMemory, ExceedsTMEM) {
    const struct {
        uint16_t width, height;
        uint8_t siz;
        uint16_t line;
        bool half;
        bool exceeds;
    } cases[] = {
        {64, 64, 2, 16, false, true}, // 128 + 63 x 128 = 8192 bytes
        {32, 32, 2, 8, false, false}, // 64 + 31 x 64 = 2048 bytes
        {32, 32, 2, 8, true, false},  // exactly the palette-free half
        {33, 32, 2, 8, true, true},
        {64, 32, 3, 16, false, false}, // 32-bit counts as 16-bit per half: 128 + 31 x 128 = 4096
        {0, 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        // The size code is cast because a uint8_t would print as a character.
        EXPECT_EQ(Lumara::exceedsTMEM(c.width, c.height, c.siz, c.line, c.half), c.exceeds)
            << c.width << "x" << c.height << " siz " << int(c.siz) << " line " << c.line;
    }
}

TEST(TextureMemory, BackgroundHashIsXXH3OfTheConsoleOrderBytes) {
    const Rdram rdram;
    zanth_test::TempFolder folder;
    const std::filesystem::path dump = folder.path() / "rdram.bin";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the script reads it.
    std::ofstream(dump, std::ios::binary)
        .write(reinterpret_cast<const char*>(rdram.bytes.data()),
               static_cast<std::streamsize>(rdram.bytes.size()));
    // The first case starts at an odd address, the second has an offset corner and a palette, and
    // the third is the smallest source, a single 8-byte word.
    const struct {
        TextureImage image;
        Lumara::BackgroundSource source;
    } cases[] = {
        {{0x2001, 0, 2, 320}, {2, 0, 0, 319 << 2, 3 << 2, 2, 0, 0, 0}},
        {{0x8000, 2, 1, 100}, {1, 5 << 2, 2 << 2, 60 << 2, 9 << 2, 1, 2, 0x0102, 0xABCD}},
        {{0x0000, 0, 3, 16}, {3, 0, 0, 0, 0, 3, 0, 7, 1}},
    };
    for (const auto& c : cases) {
        const auto hash = Lumara::backgroundTextureHash(c.image, c.source, rdram.view());
        ASSERT_TRUE(hash.has_value());
        const uint32_t bpr = Lumara::textureImageRowBytes(c.image);
        const uint32_t uls = c.source.uls >> 2, ult = c.source.ult >> 2;
        // Shifting by the size code and halving turns texels into bytes: 5 texels are 5 bytes at
        // size 1 and 10 at size 2.
        const uint32_t start = c.image.address + ((uls << c.image.siz) >> 1) + bpr * ult;
        // Full rows up to the last one, then the last row in whole 8-byte words. The first case
        // gives 3 x 640 + (319 >> 2) x 8 + 8 = 2560 bytes, exactly four rows.
        const uint32_t length = ((c.source.lrt >> 2) - ult) * bpr +
                                ((((c.source.lrs >> 2) - uls) >> (4 - c.source.tileSiz)) * 8) + 8;
        // Six bytes as twelve hex digits and the terminator.
        char trailer[13];
        // The two 16-bit values go low byte first: the second case gives 01020201cdab.
        std::snprintf(trailer, sizeof trailer, "%02x%02x%02x%02x%02x%02x", c.source.siz, c.source.fmt,
                      c.source.loadMode & 0xFF, c.source.loadMode >> 8, c.source.palette & 0xFF,
                      c.source.palette >> 8);
        const std::filesystem::path bytes = folder.path() / "background.bin";
        std::string output;
        // The expected bytes are put together outside the code under test and hashed by xxhsum, so
        // an error in the streaming of the hash cannot cancel itself out.
        ASSERT_EQ(zanth::platform::run_process_captured(
                      {"python3", ZANTH_SOURCE_DIR "/tests/lumara_dl/background_bytes.py", dump.string(),
                       std::to_string(start), std::to_string(length), trailer, bytes.string()},
                      output),
                  0)
            << output;
        EXPECT_EQ(*hash, zanth_test::xxhsumOfFile(bytes)) << std::hex << c.image.address;
    }
    // The right edge lies left of the left edge, 4 against 8, so the width would wrap when
    // subtracted; such a source gives no hash.
    EXPECT_FALSE(Lumara::backgroundTextureHash({0, 0, 2, 16}, {2, 8, 0, 4, 0, 2, 0, 0, 0}, rdram.view()));
}

} // namespace texture_memory_test
