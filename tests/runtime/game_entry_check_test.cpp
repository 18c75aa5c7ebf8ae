/*
 * Tests the check that compares a game's main image in guest memory with the packed chunks in its
 * ROM. The fixture builds both sides from the same generated bytes, and tests then flip bytes in
 * memory or damage the ROM and compare the printed line and the result. The last test goes through
 * the host table entry in a child process, since it changes the active edition for the whole
 * process.
 */
#include "runtime/game_entry_check.h"

#include "gamedata/activation.h"
#include "gamedata/erz_pack.h"
#include "host/launch_options.h"
#include "runtime/cartridge_image.h"
#include "runtime/guest_memory.h"
#include "runtime/host_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace game_entry_check_test {

constexpr std::uint32_t table = 0x1000;
constexpr std::uint32_t main_address = 0x8010'0000u;
constexpr std::uint32_t chunk_size = 0x900;

// The factor i + 3 gives each chunk different bytes, so a chunk compared with the wrong one would
// show up.
std::vector<std::uint8_t> chunk_data(std::uint32_t i) {
    std::vector<std::uint8_t> data(chunk_size);
    for (std::uint32_t k = 0; k < chunk_size; ++k)
        data[k] = static_cast<std::uint8_t>((k * (i + 3)) ^ (k >> 5));
    return data;
}

void put_be32(std::vector<std::uint8_t>& rom, std::size_t at, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) rom[at + b] = static_cast<std::uint8_t>(value >> (24 - 8 * b));
}

// A ROM whose chunk table lists `count` packed chunks, and guest memory holding their unpacked images.
class GameEntryCheck : public testing::Test {
protected:
    // One reservation serves the whole suite. That works because build writes the images again,
    // which also undoes bytes flipped by an earlier test.
    static void SetUpTestSuite() { memory = vexil::reserve_guest_memory(); }
    static void TearDownTestSuite() {
        vexil::release_guest_memory(memory);
        memory = nullptr;
    }
    void SetUp() override { ASSERT_NE(memory, nullptr); }

    // Layout: the count at the table's start, then one big-endian word per chunk with its offset
    // from the table, and the packed data from table + 0x100. Chunk i unpacks to main_address + i
    // * 0x10000.
    void build(std::uint32_t count) {
        rom.assign(0x20000, 0);
        put_be32(rom, table, count);
        std::size_t at = table + 0x100;
        for (std::uint32_t i = 0; i < count; ++i) {
            // The second argument alternates between 1 and 2, so both ways of packing take part as
            // soon as there are two chunks.
            const std::vector<std::uint8_t> packed = zanth::erz::pack(chunk_data(i), 1 + i % 2);
            put_be32(rom, table + 4 + 4 * i, static_cast<std::uint32_t>(at - table));
            std::memcpy(rom.data() + at, packed.data(), packed.size());
            at += packed.size() + 16;
            const std::vector<std::uint8_t> data = chunk_data(i);
            for (std::uint32_t k = 0; k < chunk_size; ++k) {
                vexil::guest::write_u8(memory, main_address + i * 0x10000 + k, data[k]);
            }
        }
    }
    void flip(std::uint32_t offset) {
        const std::uint32_t address = main_address + offset;
        // Inverting all bits is sure to change the byte, while flipping the same offset twice
        // would restore it.
        vexil::guest::write_u8(memory, address, vexil::guest::read_u8(memory, address) ^ 0xFF);
    }
    std::string run(bool verbose, zanth::boot::GameEntryCheck* result = nullptr) {
        testing::internal::CaptureStdout();
        const zanth::boot::GameEntryCheck r =
            zanth::boot::check_game_entry(memory, rom, table, main_address, verbose);
        if (result != nullptr) *result = r;
        return testing::internal::GetCapturedStdout();
    }

    static inline std::uint8_t* memory = nullptr;
    std::vector<std::uint8_t> rom;
};

TEST_F(GameEntryCheck, SummaryByNumberOfDifferencesAndVerbosity) {
    const std::string match =
        "[zanth] GameEntry reached: main image in RDRAM matches a native inflate (6912 bytes, "
        "3 chunks)\n";
    const std::string one =
        "[zanth] GameEntry reached: main image differs from a native inflate in 1 of 6912 "
        "bytes (first at 0x80110005)\n";
    const std::string many =
        "[zanth] GameEntry reached: main image differs from a native inflate in 3 of 6912 "
        "bytes (first at 0x80100010)\n";
    // Three chunks of 0x900 = 2304 bytes give the 6912 in the messages.
    build(3);
    zanth::boot::GameEntryCheck result;
    EXPECT_EQ(run(false, &result), "");
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.differing, 0u);
    EXPECT_EQ(run(true), match);

    flip(0x10005);
    // A single differing byte is reported in verbose mode alone; three are reported in both modes.
    EXPECT_EQ(run(false), "");
    EXPECT_EQ(run(true), one);

    flip(0x10);
    // The last byte of the last chunk, which a comparison stopping one short would miss.
    flip(0x20000 + chunk_size - 1);
    EXPECT_EQ(run(false, &result), many);
    EXPECT_EQ(run(true), many);
    // Offset 0x10 was flipped after 0x10005 but lies lower, so the first difference follows
    // address order.
    EXPECT_EQ(result.first_offset, 0x10u);
    EXPECT_EQ(result.bytes, 3u * chunk_size);
}

TEST_F(GameEntryCheck, AnEmptyTableMatchesWithNothingCompared) {
    build(0);
    EXPECT_EQ(
        run(true),
        "[zanth] GameEntry reached: main image in RDRAM matches a native inflate (0 bytes, 0 chunks)\n");
}

TEST_F(GameEntryCheck, AChunkThatDoesNotDecodeStopsTheCheckWithoutSummary) {
    build(3);
    std::uint32_t second = 0;
    // Entry of chunk 1, at table + 4 + 4 * 1, put together from its big-endian bytes.
    for (int b = 0; b < 4; ++b) second = second << 8 | rom[table + 8 + b];
    rom[table + second] = 'X';
    zanth::boot::GameEntryCheck result;
    // Chunk 0 was already compared, but a partial comparison gives no summary even in verbose
    // mode.
    EXPECT_EQ(run(true, &result), "[zanth] GameEntry check: chunk 1: bad magic\n");
    EXPECT_FALSE(result.complete);
}

TEST_F(GameEntryCheck, TablesReachingPastTheRomReadNothingOutsideIt) {
    build(2);
    // The offset counts from the table, so this chunk would start at 0x1000 + 0x20000, past the
    // ROM's end.
    put_be32(rom, table + 8, static_cast<std::uint32_t>(rom.size()));
    EXPECT_EQ(run(false), "[zanth] GameEntry check: chunk 1: the chunk lies outside the ROM\n");

    build(2);
    // A huge count with room for two entries: the check stops at chunk 0, whose data at table +
    // 0x100 is now cut off, before reading entries that aren't there.
    put_be32(rom, table, 0x7FFF'FFFFu);
    rom.resize(table + 12);
    EXPECT_EQ(run(false), "[zanth] GameEntry check: chunk 0: the chunk lies outside the ROM\n");

    // Two bytes are left of the four-byte count, so not even that may be read.
    rom.resize(table + 2);
    EXPECT_EQ(run(false), "[zanth] GameEntry check: the chunk table at 0x1000 lies outside the ROM\n");
}

void no_code(std::uint8_t*, vexil_context*) {}

// Activates an edition whose chunk table and main image are the fixture's, then calls the hook; ends
// the process with 0 when it printed `expected`.
[[noreturn]] void run_hook_for_active_edition(std::uint8_t* rdram, const std::vector<std::uint8_t>& rom,
                                              const std::string& expected) {
    static zanth::Payload payload{"us11", nullptr, 0, nullptr, 0, no_code, nullptr, 0};
    static zanth::VersionInfo edition{};
    edition.short_id = "test";
    edition.code_class = "us11";
    edition.chunk_table = table;
    edition.main_vram = main_address;
    zanth::register_payload(&payload);
    zanth::activate(edition);
    vexil::set_rom_contents(std::vector<std::uint8_t>(rom));
    testing::internal::CaptureStdout();
    vexil_context ctx{};
    vexil::host_function_table().zanth_on_game_entry(rdram, &ctx);
    // The child's output is captured, so the verdict travels in the exit code. Ending at once also
    // skips exit handlers and destructors.
    std::_Exit(testing::internal::GetCapturedStdout() == expected ? 0 : 1);
}

// The hook reads the chunk table and the main image's address from the active edition.
TEST_F(GameEntryCheck, TheEntryHookChecksTheActiveEditionsImage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    build(2);
    flip(0x3);
    flip(0x10004);
    // Two chunks make 4608 bytes. The address 0x80100003 in the line proves that the edition's
    // main_vram was used.
    EXPECT_EXIT(
        run_hook_for_active_edition(memory, rom,
                                    "[zanth] GameEntry reached: main image differs from a native inflate "
                                    "in 2 of 4608 bytes (first at 0x80100003)\n"),
        testing::ExitedWithCode(0), "");
}

} // namespace game_entry_check_test
