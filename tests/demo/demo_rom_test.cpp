// The three demo ROMs as the build writes them: size, header, boot segment, chunk
// table, both packing methods, the known-bytes block and the byte-swapped forms; every
// chunk unpacks to the linked main image, with the demo boot's unpacker and with the
// host's decoder.
#include "resources/demo/include/demo/rom_pattern.h"
#include "tests/demo/demo_editions.h"
#include "tests/demo/demo_unpack.h"

#include "gamedata/erz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace demo_rom_test {

// Reads the ROM files the build wrote and checks them against the edition table and the linked
// main image. The fixture loads the edition's big-endian ROM and the main image of its code class,
// and asserts their sizes first, since the tests index into them without bounds checks. The chunk
// tests take their offsets from chunks(), unpack from there with one of two decoders and compare
// with the matching slice of the main image. A last test compares two editions of one class with
// each other.
const std::string kOut = std::string(ZANTH_BINARY_DIR) + "/demo/";
// Unpacked bytes per chunk; the last chunk holds whatever remains.
constexpr uint32_t kChunkSpan = 0x10000;

using Row = zanth::demo_test::Edition;

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The caller must make sure that at + 3 lies inside v, as operator[] does not check.
uint32_t be32(const std::vector<uint8_t>& v, size_t at) {
    return (uint32_t{v[at]} << 24) | (uint32_t{v[at + 1]} << 16) | (uint32_t{v[at + 2]} << 8) | v[at + 3];
}

class DemoRom : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        rom = read_bytes(kOut + GetParam().short_id + ".z64");
        main = read_bytes(kOut + "demo-" + GetParam().code_class + ".main.bin");
        ASSERT_EQ(rom.size(), GetParam().rom_size);
        ASSERT_EQ(GetParam().rom_size, 12582912u);
        ASSERT_EQ(main.size(), GetParam().main_size);
    }
    // ROM offsets of the chunks, in table order.
    std::vector<size_t> chunks() const {
        const uint32_t t = GetParam().chunk_table;
        std::vector<size_t> out;
        // The table is a count word followed by that many offsets, which count from the table's
        // own start: a table at 0x13B14 with a first entry of 0x10 puts chunk 0 at 0x13B24.
        for (uint32_t i = 0; i < be32(rom, t); i++) out.push_back(t + be32(rom, t + 4 + 4 * i));
        return out;
    }
    std::vector<uint8_t> rom, main;
};

TEST_P(DemoRom, HeaderNamesTheEdition) {
    const Row& r = GetParam();
    EXPECT_EQ(be32(rom, 0), 0x80371240u);
    EXPECT_EQ(be32(rom, 8), r.boot_entry);
    EXPECT_EQ(r.boot_entry, 0x80000400u);
    EXPECT_EQ(std::string(rom.begin() + 0x20, rom.begin() + 0x34), r.header_name);
    EXPECT_EQ(r.header_name.size(), 20u);
    EXPECT_EQ(std::string(rom.begin() + 0x3B, rom.begin() + 0x3F), r.game_code);
    EXPECT_EQ(rom[0x3F], r.revision);
}

TEST_P(DemoRom, BootSegmentAndChunkTable) {
    const Row& r = GetParam();
    const std::vector<uint8_t> boot = read_bytes(kOut + "demo-" + r.code_class + ".boot.bin");
    ASSERT_EQ(boot.size(), r.main_rom - 0x1000u);
    EXPECT_TRUE(std::equal(boot.begin(), boot.end(), rom.begin() + 0x1000));
    EXPECT_EQ(be32(rom, r.main_rom), r.main_size);

    const std::vector<size_t> at = chunks();
    // Rounds up so that a part-filled last chunk counts: 0x2A010 bytes make 3 chunks.
    ASSERT_EQ(at.size(), (r.main_size + kChunkSpan - 1) / kChunkSpan);
    // Indexed by the method number, so slot 0 stays unused; the assertion on method below keeps
    // the index in range.
    bool methods[3] = {};
    for (size_t i = 0; i < at.size(); i++) {
        // 18 is the length of the container header. The check is fatal because the header reads
        // below depend on it.
        ASSERT_LT(at[i] + 18, DEMO_PATTERN_ROM) << "chunk " << i;
        EXPECT_EQ(at[i] % 4, 0u) << "chunk " << i << " starts on a word for the boot's PIO copy";
        EXPECT_EQ(std::string(rom.begin() + at[i], rom.begin() + at[i] + 3), "ERZ") << "chunk " << i;
        const uint8_t method = rom[at[i] + 3];
        ASSERT_TRUE(method == 1 || method == 2) << "chunk " << i;
        methods[method] = true;
        // A full span for all but the last chunk: with 0x2A010 bytes in the image, chunk 2 expects
        // 0xA010.
        EXPECT_EQ(be32(rom, at[i] + 4), std::min<uint32_t>(kChunkSpan, r.main_size - i * kChunkSpan));
        EXPECT_LE(at[i] + 18 + be32(rom, at[i] + 8), DEMO_PATTERN_ROM);
    }
    EXPECT_TRUE(methods[1] && methods[2]) << "both packing methods";
}

TEST_P(DemoRom, KnownBytesForTheDmaCheck) {
    for (uint32_t i = 0; i < DEMO_PATTERN_SIZE / 4; i++)
        ASSERT_EQ(be32(rom, DEMO_PATTERN_ROM + 4 * i), demo_pattern_word(i)) << "word " << i;
}

TEST_P(DemoRom, ByteSwappedForms) {
    const std::vector<uint8_t> v64 = read_bytes(kOut + GetParam().short_id + ".v64");
    const std::vector<uint8_t> n64 = read_bytes(kOut + GetParam().short_id + ".n64");
    ASSERT_EQ(v64.size(), rom.size());
    ASSERT_EQ(n64.size(), rom.size());
    EXPECT_EQ(v64[0], 0x37);
    EXPECT_EQ(n64[0], 0x40);
    for (size_t i = 0; i < rom.size(); i++) {
        // XOR with 1 swaps the two bytes of a pair; XOR with 3 reverses a four-byte word, 0 with 3
        // and 1 with 2. The plain comparison stops at the first bad byte and saves an assertion
        // for each of millions of bytes.
        if (v64[i] != rom[i ^ 1] || n64[i] != rom[i ^ 3]) FAIL() << "byte " << i;
    }
}

TEST_P(DemoRom, ChunksUnpackToTheMainImageWithTheBootsUnpacker) {
    const std::vector<size_t> at = chunks();
    for (size_t i = 0; i < at.size(); i++) {
        const uint32_t packed = be32(rom, at[i] + 8);
        // Cut to the header plus its packed bytes; the unpacker itself is given no length.
        const std::vector<uint8_t> c(rom.begin() + at[i], rom.begin() + at[i] + 18 + packed);
        const std::vector<uint8_t> out = zanth::demo_test::demo_unpack(c);
        const size_t length = std::min<size_t>(kChunkSpan, main.size() - i * kChunkSpan);
        // Only length bytes are compared, because demo_unpack returns a buffer with spare room
        // past the unpacked size.
        EXPECT_TRUE(
            std::equal(main.begin() + i * kChunkSpan, main.begin() + i * kChunkSpan + length, out.begin()))
            << "chunk " << i << " (method " << int(rom[at[i] + 3]) << ")";
    }
}

TEST_P(DemoRom, ChunksUnpackToTheMainImageWithTheHostDecoder) {
    const std::vector<size_t> at = chunks();
    for (size_t i = 0; i < at.size(); i++) {
        std::vector<uint8_t> out;
        zanth::erz::Header header{};
        std::string error;
        // The input runs to the end of the ROM, not of the chunk, so other data follows the packed
        // bytes.
        ASSERT_TRUE(zanth::erz::unpack(rom.data() + at[i], rom.size() - at[i], out, header, error, true))
            << "chunk " << i << ": " << error;
        EXPECT_TRUE(header.packed_crc_ok && header.unpacked_crc_ok) << "chunk " << i;
        const size_t length = std::min<size_t>(kChunkSpan, main.size() - i * kChunkSpan);
        ASSERT_GE(out.size(), length);
        EXPECT_TRUE(
            std::equal(main.begin() + i * kChunkSpan, main.begin() + i * kChunkSpan + length, out.begin()))
            << "chunk " << i;
    }
}

TEST(DemoRoms, EditionsOfOneClassDifferOnlyInTheHeader) {
    // Rows 1 and 2 share the "us11" class.
    const std::vector<Row> rows = zanth::demo_test::demo_editions();
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0].code_class, rows[1].code_class);
    const std::vector<uint8_t> a = read_bytes(kOut + rows[0].short_id + ".z64");
    const std::vector<uint8_t> b = read_bytes(kOut + rows[1].short_id + ".z64");
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, b);
    // The header ends at 0x40, just past the revision byte at 0x3F.
    EXPECT_TRUE(std::equal(a.begin() + 0x40, a.end(), b.begin() + 0x40));
}

std::string row_name(const ::testing::TestParamInfo<Row>& row) {
    // Two rows share a class, so the index keeps the test names unique, as googletest requires;
    // the first row becomes us11_row1.
    return row.param.code_class + "_row" + std::to_string(row.index + 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, DemoRom, ::testing::ValuesIn(zanth::demo_test::demo_editions()), row_name);

} // namespace demo_rom_test
