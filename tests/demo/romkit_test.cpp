// The ROM assembler with a stand-in packer that stores each chunk unpacked in a
// container: header fields, boot segment, chunk table, method choice, known-bytes
// block, padding, the byte-swapped forms and the refusals.
#include "resources/demo/include/demo/rom_pattern.h"
#include "tools/romkit/rom_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace romkit_test {

using zanth::romkit::assemble_rom;
using zanth::romkit::RomSpec;

// Drives assemble_rom with a made-up spec and a packer that packs nothing, so what lands in the
// ROM can be compared directly with the input. small_spec gives a spec that is accepted, stored
// wraps a chunk in a container header, and the first test reads the result back field by field
// through be32. The refusal tests start from the same spec and expect false together with an error
// text. No files are read.
uint32_t be32(const std::vector<uint8_t>& v, size_t at) {
    return (uint32_t{v[at]} << 24) | (uint32_t{v[at + 1]} << 16) | (uint32_t{v[at + 2]} << 8) | v[at + 3];
}

// A container holding the data as it is, with the method and sizes in its header.
std::vector<uint8_t> stored(std::span<const uint8_t> data, int method) {
    // Bytes 12 to 17 of the 18-byte header stay zero.
    std::vector<uint8_t> out(18 + data.size(), 0);
    out[0] = 'E';
    out[1] = 'R';
    out[2] = 'Z';
    out[3] = static_cast<uint8_t>(method);
    for (int i = 0; i < 4; i++) {
        // Both size fields get the same value because nothing is packed, high byte first: 0xA010
        // is written as 00 00 A0 10.
        out[4 + i] = static_cast<uint8_t>(data.size() >> (24 - 8 * i));
        out[8 + i] = static_cast<uint8_t>(data.size() >> (24 - 8 * i));
    }
    std::copy(data.begin(), data.end(), out.begin() + 18);
    return out;
}

RomSpec small_spec() {
    RomSpec s;
    s.boot.assign(0x100, 0xB0);
    s.main.resize(0x2A010);
    // 7 * 0x10000 is a multiple of 256, so i * 7 alone would repeat in every 64 KiB chunk and
    // swapped chunks would go unnoticed. Adding i >> 16 makes them differ: the three chunks start
    // with 0, 1 and 2.
    for (size_t i = 0; i < s.main.size(); i++) s.main[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
    s.boot_entry = 0x80000400;
    s.main_rom = 0x13B10;
    s.main_size = 0x2A010;
    // Four bytes after main_rom, which leaves room for the size word there.
    s.chunk_table = 0x13B14;
    // Exactly 20 characters, the full width of the header field; the refusal test adds one more.
    s.header_name = "ORLAVEL DEMO EDITION";
    s.game_code = "NZOE";
    s.revision = 1;
    s.rom_size = 12582912;
    return s;
}

TEST(Romkit, LaysOutHeaderBootChunksPatternAndPadding) {
    const RomSpec s = small_spec();
    std::vector<uint8_t> rom;
    std::string error;
    ASSERT_TRUE(assemble_rom(s, stored, rom, error)) << error;

    ASSERT_EQ(rom.size(), 12582912u);
    EXPECT_EQ(be32(rom, 0), 0x80371240u);
    EXPECT_EQ(be32(rom, 8), 0x80000400u);
    EXPECT_EQ(std::string(rom.begin() + 0x20, rom.begin() + 0x34), "ORLAVEL DEMO EDITION");
    EXPECT_EQ(std::string(rom.begin() + 0x3B, rom.begin() + 0x3F), "NZOE");
    EXPECT_EQ(rom[0x3F], 1);
    EXPECT_EQ(rom[0x1000], 0xB0);
    EXPECT_EQ(rom[0x10FF], 0xB0);
    EXPECT_EQ(rom[0x1100], 0x00) << "the boot segment's room is zero-filled";
    EXPECT_EQ(be32(rom, s.main_rom), s.main_size);

    // Three chunks: 64 KiB, 64 KiB and the 0xA010-byte rest, methods 1, 2, 1.
    ASSERT_EQ(be32(rom, s.chunk_table), 3u);
    size_t end = 0;
    for (uint32_t i = 0; i < 3; i++) {
        const size_t at = s.chunk_table + be32(rom, s.chunk_table + 4 + 4 * i);
        EXPECT_EQ(at % 4, 0u);
        EXPECT_EQ(std::string(rom.begin() + at, rom.begin() + at + 3), "ERZ");
        EXPECT_EQ(rom[at + 3], i % 2 == 0 ? 1 : 2);
        const uint32_t size = be32(rom, at + 4);
        EXPECT_EQ(size, i < 2 ? 0x10000u : 0xA010u);
        EXPECT_TRUE(
            std::equal(rom.begin() + at + 18, rom.begin() + at + 18 + size, s.main.begin() + i * 0x10000));
        // The strict comparison holds even for closely packed chunks: 18 plus either chunk size is
        // 2 past a multiple of 4, so aligning the next start leaves a gap.
        EXPECT_GT(at, end) << "chunks do not overlap";
        end = at + 18 + size;
    }
    EXPECT_EQ(rom[end], 0xFF) << "padding after the chunks";
    EXPECT_EQ(rom.back(), 0xFF);
    for (uint32_t i = 0; i < DEMO_PATTERN_SIZE / 4; i += 97)
        EXPECT_EQ(be32(rom, DEMO_PATTERN_ROM + 4 * i), demo_pattern_word(i));
}

TEST(Romkit, ByteSwappedFormsSwapPairsAndWords) {
    const std::vector<uint8_t> z64 = {0x80, 0x37, 0x12, 0x40, 1, 2, 3, 4};
    EXPECT_EQ(zanth::romkit::to_v64(z64), (std::vector<uint8_t>{0x37, 0x80, 0x40, 0x12, 2, 1, 4, 3}));
    EXPECT_EQ(zanth::romkit::to_n64(z64), (std::vector<uint8_t>{0x40, 0x12, 0x37, 0x80, 4, 3, 2, 1}));
}

TEST(Romkit, RefusesSpecsThatDoNotFit) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas can capture nothing and work only on the spec
        // passed in.
        void (*change)(RomSpec&);
    };
    const Case cases[] = {
        {"boot segment too large", [](RomSpec& s) { s.boot.assign(s.main_rom - 0x1000 + 1, 0); }},
        {"main image of the wrong size", [](RomSpec& s) { s.main.pop_back(); }},
        {"header name too long", [](RomSpec& s) { s.header_name = "ORLAVEL DEMO EDITION!"; }},
        {"game code too short", [](RomSpec& s) { s.game_code = "NZD"; }},
        {"chunk table before the main image", [](RomSpec& s) { s.chunk_table = s.main_rom; }},
        {"more than 64 chunks",
         [](RomSpec& s) {
             // Both sizes change together, so that the spec is not refused for a size mismatch
             // instead of its 65 chunks.
             s.main_size = 65 * 0x10000;
             s.main.assign(s.main_size, 0);
         }},
        {"ROM without room for the known bytes", [](RomSpec& s) { s.rom_size = DEMO_PATTERN_ROM; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one change from hiding another.
        RomSpec s = small_spec();
        c.change(s);
        std::vector<uint8_t> rom;
        std::string error;
        EXPECT_FALSE(assemble_rom(s, stored, rom, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(Romkit, RefusesChunksThatReachTheKnownBytes) {
    // A chunk as long as the block's own ROM offset reaches the block wherever it starts.
    const auto huge = [](std::span<const uint8_t>, int) { return std::vector<uint8_t>(DEMO_PATTERN_ROM, 0); };
    std::vector<uint8_t> rom;
    std::string error;
    EXPECT_FALSE(assemble_rom(small_spec(), huge, rom, error));
    // The text is checked too, so a refusal for some other reason does not pass.
    EXPECT_NE(error.find("known-bytes"), std::string::npos) << error;
}

} // namespace romkit_test
