/*
 * Checks how a ROM file is recognised: its byte order is found from the first word, the image is
 * turned to big-endian, and its digests and header are compared with the edition table. The
 * IdentifyRom tests write a file into a temporary folder and pass its path with the fixture table
 * to identify_rom. Matches by digest and by header are reported separately, as pointers to table
 * rows.
 */
#include "gamedata/byte_order.h"
#include "gamedata/rom_identity.h"

#include "rom_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <xxhash.h>

namespace identify_rom_test {

using fixtures::TestTable;
using zanth::test::TempFolder;

TEST(ByteOrder, OnlyTheWholeFirstWordCounts) {
    struct Case {
        std::vector<uint8_t> bytes;
        int mask;
    };
    // Mask 0 is big-endian, 1 has the bytes of each pair swapped and 3 has each four-byte word
    // reversed. All four bytes must fit, and fewer than four, or none, give -1.
    const Case cases[] = {
        {{0x80, 0x37, 0x12, 0x40}, 0},  {{0x37, 0x80, 0x40, 0x12}, 1},
        {{0x40, 0x12, 0x37, 0x80}, 3},  {{0x37, 0x80, 0x40, 0x00}, -1}, // starts like a .v64, but is not one
        {{0x80, 0x37, 0x00, 0x00}, -1}, {{0x40, 0x12, 0x00, 0x00}, -1},
        {{0x12, 0x40, 0x80, 0x37}, -1}, // 16-bit words reversed: no known dump format
        {{0x80, 0x37, 0x12}, -1},       {{}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zanth::detect_byte_order(c.bytes), c.mask) << testing::PrintToString(c.bytes);
}

TEST(ByteOrder, ConversionPadsAndRestoresTheBigEndianImage) {
    const std::vector<uint8_t> z64 = fixtures::make_rom("X", "NXXE", 0, 64);
    for (const int mask : {1, 3}) {
        std::vector<uint8_t> image = fixtures::reordered(z64, mask);
        zanth::to_big_endian(image, mask);
        EXPECT_EQ(image, z64) << "mask " << mask;
    }
    std::vector<uint8_t> odd = {1, 2, 3, 4, 5, 6};
    zanth::to_big_endian(odd, 3);
    // Six bytes are first padded to eight, then each word is reversed: 5, 6, 0, 0 becomes 0, 0, 6,
    // 5.
    EXPECT_EQ(odd, (std::vector<uint8_t>{4, 3, 2, 1, 0, 0, 6, 5}));
}

class IdentifyRom : public testing::Test {
protected:
    // Successive calls overwrite the same file unless a name is given. The pointers in the result
    // lead into the table, so they are good only as long as this fixture's table.
    zanth::RomIdentity identify(const std::vector<uint8_t>& bytes, const std::string& name = "rom.z64") {
        fixtures::write_file(dir / name, bytes);
        return zanth::identify_rom(dir / name, table.table());
    }

    TempFolder dir;
    TestTable table;
};

// The three files differ on disk but share the name rom.z64, so the extension decides nothing. The
// digests are equal because they are taken from the big-endian image and not from the bytes as
// read.
TEST_F(IdentifyRom, EveryByteOrderOfAKnownDumpIdentifiesAlike) {
    const auto rom = fixtures::rom_row2();
    const zanth::VersionInfo& row2 = table.table()[1];
    for (const int mask : {0, 1, 3}) {
        const auto id = identify(fixtures::reordered(rom, mask));
        SCOPED_TRACE(mask);
        EXPECT_TRUE(id.readable);
        EXPECT_TRUE(id.is_rom);
        EXPECT_EQ(id.rom_xxh3, row2.rom_xxh3);
        EXPECT_EQ(std::string(id.sha1), row2.sha1);
        EXPECT_EQ(id.by_digest, &row2);
        EXPECT_EQ(id.by_header, &row2);
        EXPECT_TRUE(id.same_game);
        EXPECT_EQ(id.header_name, fixtures::name_eu);
        EXPECT_STREQ(id.game_code, "NZOP");
        EXPECT_EQ(id.revision, 0);
    }
}

TEST_F(IdentifyRom, HeaderMatchesNeedNameCodeAndRevision) {
    struct Case {
        const char* what;
        std::vector<uint8_t> rom;
        int by_digest; // row index or -1
        int by_header;
        bool same_game;
    };
    auto flipped = fixtures::rom_row1();
    // Offset 0x1000 lies behind the header, so the digest no longer matches while the header still
    // does.
    flipped[0x1000] ^= 0x01;
    auto other_revision = fixtures::rom_row1();
    // Byte 0x3F is the revision, and 0x3E below is the last letter of the game code.
    other_revision[0x3F] = 7;
    auto other_code = fixtures::rom_row3();
    other_code[0x3E] = 'J';
    // same_game asks for less than by_header: "ORLAVEL T" is in no row and still counts as the
    // same game, while "ORLAVEL " is too short to count.
    const Case cases[] = {
        {"row 1", fixtures::rom_row1(), 0, 0, true},
        {"row 3 shares row 1's name: header picks the first row with equal name, code and revision",
         fixtures::rom_row3(), 2, 2, true},
        {"one byte flipped", flipped, -1, 0, true},
        {"another revision", other_revision, -1, -1, true},
        {"another region", other_code, -1, -1, true},
        {"short name with the shared prefix", fixtures::make_rom("ORLAVEL T", "NZOE", 1), -1, -1, true},
        {"prefix too short", fixtures::make_rom("ORLAVEL ", "NZOE", 1), -1, -1, false},
        {"another game", fixtures::make_rom("SOME OTHER GAME", "NSOE", 0), -1, -1, false},
    };
    const zanth::EditionTable rows = table.table();
    // Turns an expected index into a row address, with -1 for no match. The checks compare
    // addresses, not contents.
    auto row = [&](int index) { return index < 0 ? nullptr : &rows[size_t(index)]; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = identify(c.rom);
        EXPECT_TRUE(id.is_rom);
        EXPECT_EQ(id.by_digest, row(c.by_digest));
        EXPECT_EQ(id.by_header, row(c.by_header));
        EXPECT_EQ(id.same_game, c.same_game);
    }
}

TEST_F(IdentifyRom, SizesAndPaths) {
    // 0x1003 is 4099 bytes, so one zero byte brings the image to 4100, a multiple of 4.
    auto unaligned = fixtures::make_rom("ODD", "NODE", 0, 0x1003);
    auto id = identify(unaligned);
    ASSERT_TRUE(id.is_rom);
    unaligned.push_back(0); // the image is hashed padded with zero bytes to a multiple of 4
    EXPECT_EQ(id.rom_xxh3, XXH3_64bits(unaligned.data(), unaligned.size()));

    auto short_file = fixtures::rom_row1();
    // One byte short of the 64 a header takes. The file still counts as readable, but no digest is
    // computed.
    short_file.resize(63);
    id = identify(short_file);
    EXPECT_TRUE(id.readable);
    EXPECT_FALSE(id.is_rom);
    EXPECT_EQ(id.rom_xxh3, 0u);

    // Long enough this time, but the first word 0x37373737 is no known byte order.
    id = identify(std::vector<uint8_t>(64, 0x37), "junk.bin");
    EXPECT_TRUE(id.readable);
    EXPECT_FALSE(id.is_rom);

    id = identify({}, "empty.z64");
    EXPECT_TRUE(id.readable);
    EXPECT_FALSE(id.is_rom);

    // A folder is not readable, in contrast to the empty file above, which is readable but no ROM.
    id = zanth::identify_rom(dir.path(), table.table());
    EXPECT_FALSE(id.readable);
    id = zanth::identify_rom(dir / "missing.z64", table.table());
    EXPECT_FALSE(id.readable);
    EXPECT_FALSE(id.is_rom);
}

TEST_F(IdentifyRom, LargestReadableFileAndOneByteMore) {
    // Sparse files: the size limit is decided before any byte is read.
    const auto rom = fixtures::rom_row1();
    fixtures::write_file(dir / "limit.z64", rom);
    // resize_file fills the added length with zeros, so the header of row 1 stays in place.
    std::filesystem::resize_file(dir / "limit.z64", zanth::max_rom_file_size);
    auto id = zanth::identify_rom(dir / "limit.z64", table.table());
    EXPECT_TRUE(id.readable);
    EXPECT_TRUE(id.is_rom);
    EXPECT_EQ(id.header_name, fixtures::name_us);

    std::filesystem::resize_file(dir / "limit.z64", zanth::max_rom_file_size + 1);
    id = zanth::identify_rom(dir / "limit.z64", table.table());
    // Too large is not the same as unreadable. The empty header name shows that the content was
    // not looked at.
    EXPECT_TRUE(id.readable);
    EXPECT_FALSE(id.is_rom);
    EXPECT_TRUE(id.header_name.empty());
}

TEST(HeaderName, TrailingSpacesAndNulsGoInnerOnesStay) {
    const uint8_t field[20] = {'A', ' ', 'B', 0, 'C', ' ', 0, ' ', 0, 0, ' ', ' ', 0, 0, 0, 0, 0, 0, ' ', 0};
    // The explicit length 5 is needed because the literal would otherwise end at the inner NUL.
    EXPECT_EQ(zanth::header_name(field), std::string("A B\0C", 5));
    // A full field has no terminator, so the name must end at 20 bytes by count.
    const uint8_t full[20] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
                              '1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
    EXPECT_EQ(zanth::header_name(full), "12345678901234567890");
}

} // namespace identify_rom_test
