// Code blob assembly from a ROM's chunk table, and its digest and dump.
#include "firstrun/code_blob.h"
#include "test_rom.h"

#include <gtest/gtest.h>

#include <xxhash.h>

namespace code_blob_test {

using namespace firstrun_test;

// Runs an extraction that has to fail and hands back its message. EXPECT_FALSE doesn't stop the
// test, so an extraction that succeeds by mistake also shows up in the caller's comparison of the
// text.
std::string extract_error(const zanth::VersionInfo& edition, const std::vector<uint8_t>& image) {
    std::vector<uint8_t> blob;
    std::string error;
    EXPECT_FALSE(
        zanth::firstrun::extract_code_blob(edition, image.data(), image.data() + image.size(), blob, error));
    return error;
}

TEST(CodeBlob, AssemblesPrefixAndDecodedChunksCutToTheBlobSize) {
    // The blob is a 0x1000-byte prefix plus this size, so the third chunk is cut by 100 bytes:
    // 4096 + 196508 = 200604 bytes in all.
    zanth::VersionInfo edition = test_edition(3 * 65536 - 100);
    TestRom rom = make_test_rom(edition, 3);
    std::vector<uint8_t> blob;
    std::string error;
    ASSERT_TRUE(zanth::firstrun::extract_code_blob(edition, rom.image.data(),
                                                   rom.image.data() + rom.image.size(), blob, error))
        << error;
    EXPECT_TRUE(blob == rom.expected_blob);

    // Room for four chunks but only two in the table: the rest stays zero.
    zanth::VersionInfo wide = test_edition(4 * 65536);
    // `blob` still holds the first result here, so the second call must replace its content and
    // size rather than add to them.
    TestRom two = make_test_rom(wide, 2);
    ASSERT_TRUE(zanth::firstrun::extract_code_blob(wide, two.image.data(),
                                                   two.image.data() + two.image.size(), blob, error))
        << error;
    // 4096 + 262144 = 266240 bytes: the size follows the edition, not the number of chunks found.
    // This has to be an ASSERT, because the iterators below reach that far into the blob.
    ASSERT_EQ(blob.size(), 0x1000u + 4 * 65536);
    EXPECT_TRUE(
        std::equal(two.expected_blob.begin(), two.expected_blob.begin() + 0x1000 + 2 * 65536, blob.begin()));
    EXPECT_TRUE(std::all_of(blob.begin() + 0x1000 + 2 * 65536, blob.end(), [](uint8_t b) { return b == 0; }));
}

TEST(CodeBlob, ChunkTableFailures) {
    zanth::VersionInfo edition = test_edition(2 * 65536);
    TestRom rom = make_test_rom(edition, 2);
    // The table starts with a big-endian count, and the offset of chunk i follows at table + 4 + 4
    // * i. Offsets count from the start of the table, not of the ROM.
    const size_t table = edition.chunk_table;

    // Seven bytes hold the count and only three of the four bytes of the first offset. One byte
    // more is enough to get past this check, as the truncated table below shows.
    std::vector<uint8_t> too_short(rom.image.begin(), rom.image.begin() + table + 7);
    EXPECT_EQ(extract_error(edition, too_short), "the ROM file is too short");

    // Both neighbours of the accepted range 1 to 64; the next test shows that 64 itself passes.
    std::vector<uint8_t> zero = rom.image, many = rom.image;
    put_be32(zero, table, 0);
    put_be32(many, table, 65);
    EXPECT_EQ(extract_error(edition, zero),
              "the ROM's chunk table is not what this version should have (count 0)");
    EXPECT_EQ(extract_error(edition, many),
              "the ROM's chunk table is not what this version should have (count 65)");

    // Entry 1 lies at table + 8. An offset of size - table points just past the last byte and so
    // outside; one less points at the last byte, which is inside but leaves no room for a chunk
    // header.
    std::vector<uint8_t> at_end = rom.image, before_end = rom.image;
    put_be32(at_end, table + 8, static_cast<uint32_t>(at_end.size() - table));
    put_be32(before_end, table + 8, static_cast<uint32_t>(before_end.size() - 1 - table));
    EXPECT_EQ(extract_error(edition, at_end), "chunk 1 lies outside the ROM");
    EXPECT_EQ(extract_error(edition, before_end), "chunk 1: short header");

    std::vector<uint8_t> damaged = rom.image;
    // Byte 3 of a chunk's header names its packing method, and the message repeats the value found
    // there.
    damaged[rom.chunk_offsets[0] + 3] = 9;
    EXPECT_EQ(extract_error(edition, damaged), "chunk 0: unknown method 9");

    // 64 entries, but the ROM ends right after the first one.
    std::vector<uint8_t> truncated_table(rom.image.begin(), rom.image.begin() + table + 8);
    // A table of 64 entries would take 4 + 64 * 4 = 260 bytes, yet only 8 are there. Chunk 0 is
    // judged before the later entries matter, so the error names it: offset 8 is the end of the
    // image, offset 7 its last byte.
    put_be32(truncated_table, table, 64);
    put_be32(truncated_table, table + 4, 8);
    EXPECT_EQ(extract_error(edition, truncated_table), "chunk 0 lies outside the ROM");
    put_be32(truncated_table, table + 4, 7);
    EXPECT_EQ(extract_error(edition, truncated_table), "chunk 0: short header");
}

TEST(CodeBlob, SixtyFourChunksAndStoredCrcMismatchesAreAccepted) {
    zanth::VersionInfo edition = test_edition(64 * 65536);
    TestRom rom = make_test_rom(edition, 1);
    std::vector<uint8_t> image = rom.image;
    const size_t table = edition.chunk_table;
    // Sixty-four entries that all name the one chunk, stored past the table.
    std::vector<uint8_t> chunk(image.begin() + static_cast<std::ptrdiff_t>(rom.chunk_offsets[0]),
                               image.end());
    image.resize(table + 4 + 64 * 4);
    put_be32(image, table, 64);
    size_t at = image.size();
    // `at` is the end of the table, so each entry holds 260, the size of the count and 64 offsets,
    // and all of them lead to the one chunk added next.
    for (size_t i = 0; i < 64; ++i) put_be32(image, table + 4 + 4 * i, static_cast<uint32_t>(at - table));
    image.insert(image.end(), chunk.begin(), chunk.end());
    image[at + 12] ^= 0xFF; // stored CRC of the unpacked data
    std::vector<uint8_t> blob;
    std::string error;
    ASSERT_TRUE(
        zanth::firstrun::extract_code_blob(edition, image.data(), image.data() + image.size(), blob, error))
        << error;
    // Chunk i unpacks to 0x1000 + i * 65536, so the last one, i = 63, starts at 4132864. Every
    // slot must equal the first decoded chunk.
    for (size_t i = 0; i < 64; ++i)
        EXPECT_TRUE(std::equal(rom.expected_blob.begin() + 0x1000, rom.expected_blob.begin() + 0x1000 + 65536,
                               blob.begin() + static_cast<std::ptrdiff_t>(0x1000 + i * 65536)))
            << "chunk " << i;
}

TEST(CodeBlob, EveryDumpByteOrderGivesTheSameDigest) {
    zanth::VersionInfo edition = test_edition(2 * 65536);
    TestRom rom = make_test_rom(edition, 2);
    zanth::test::TempFolder dir;
    // The expected digest is taken from the unpacked blob, not from the file, so it can't depend
    // on the byte order of the dump. Sixteen digits and the closing zero fill `text`; without the
    // zero padding a digest with a leading zero would come out too short.
    std::string expected = [&] {
        char text[17];
        std::snprintf(
            text, sizeof text, "%016llx",
            static_cast<unsigned long long>(XXH3_64bits(rom.expected_blob.data(), rom.expected_blob.size())));
        return std::string(text);
    }();
    for (unsigned mask : {0u, 1u, 3u}) {
        SCOPED_TRACE(mask);
        std::filesystem::path file = dir.path() / ("rom" + std::to_string(mask));
        write_bytes(file, reorder(rom.image, mask));
        std::string hex, error;
        ASSERT_TRUE(zanth::firstrun::code_blob_hash(edition, file, hex, error)) << error;
        EXPECT_EQ(hex, expected);
    }
}

TEST(CodeBlob, FileFailures) {
    zanth::VersionInfo edition = test_edition(65536);
    TestRom rom = make_test_rom(edition, 1);
    zanth::test::TempFolder dir;
    std::string hex, error;
    EXPECT_FALSE(zanth::firstrun::code_blob_hash(edition, dir.path() / "missing.z64", hex, error));
    EXPECT_EQ(error, "cannot read " + (dir.path() / "missing.z64").string());
    // A folder can be opened for reading on Linux and fails only at the read, so this covers a
    // different failure from the missing file, with the same message.
    EXPECT_FALSE(zanth::firstrun::code_blob_hash(edition, dir.path(), hex, error));
    EXPECT_EQ(error, "cannot read " + dir.path().string());

    std::filesystem::path rom_file = dir.path() / "game.z64";
    write_bytes(rom_file, rom.image);
    // A folder at the output path can't be replaced by a file, so the dump fails although the ROM
    // itself is good. The folder has to survive the attempt.
    std::filesystem::path blocked = dir.path() / "blob.bin";
    std::filesystem::create_directory(blocked);
    EXPECT_FALSE(zanth::firstrun::dump_code_blob(edition, rom_file, blocked, error));
    EXPECT_EQ(error, "cannot write " + blocked.string());
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    // The two entries are game.z64 and blob.bin; a third would be a leftover of the failed dump.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
        << "no temporary file left";
}

} // namespace code_blob_test
