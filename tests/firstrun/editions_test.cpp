/*
 * Checks how a table of editions is searched, described and turned into game entries, mostly on
 * small test tables and also on the built-in one. The table() of a TestTable is a view of its
 * rows, so a later change through rows() shows in a view taken earlier. Whether an edition is
 * runnable also depends on a recipe look-up shared by the whole process: tests that need it
 * install it first, and those that narrow or clear it install the full one again. Runnable rows
 * become entries, whose routine matches a ROM to its edition and unpacks the code.
 */
#include "firstrun/game_entries.h"
#include "gamedata/editions.h"

#include "rom_fixtures.h"
#include "test_rom.h"

#include <gtest/gtest.h>

#include <set>
#include <xxhash.h>

namespace editions_test {

using fixtures::TestTable;

TEST(FindVersion, ShortIdOrGameIdExactly) {
    TestTable t;
    const auto rows = t.table();
    struct Case {
        std::string text;
        const zanth::VersionInfo* expected;
    };
    const Case cases[] = {
        {"test-us-1.1", &rows[0]},
        {"zanth1.test.eu11", &rows[1]},
        {"test-us-1.0", &rows[2]},
        {"zanth1.test.us10", &rows[2]},
        {"", nullptr},
        {"test", nullptr},
        {"test-us-1", nullptr},         // a prefix of a short id
        {"TEST-US-1.1", nullptr},       // case matters
        {"zanth1.test.us10x", nullptr}, // 17 characters
        {"test-us-1.1 ", nullptr},
        {"us11", nullptr}, // a code class is not an edition
    };
    // Addresses are compared, so the result must be the row inside the table that was passed, not
    // an equal copy.
    for (const Case& c : cases)
        EXPECT_EQ(zanth::find_version(c.text, rows), c.expected) << '"' << c.text << '"';
}

TEST(FindVersion, IdsOutsideFiveToSixteenCharactersNeverMatch) {
    TestTable t;
    // The text equals the row's id exactly, so only the limit on the length can turn it away.
    t.rows()[0].short_id = "abcd";
    EXPECT_EQ(zanth::find_version("abcd", t.table()), nullptr);
}

TEST(RunnableVersions, ListsRunnableRowsInTableOrder) {
    TestTable t;
    const auto rows = t.table();
    fixtures::use_test_recipes();
    EXPECT_EQ(zanth::runnable_versions_text(rows),
              "\n  Orlavel test (USA, 1.1), SHA-1 " + std::string(rows[0].sha1) +
                  "\n  Orlavel test (Europe), SHA-1 " + std::string(rows[1].sha1) +
                  "\n  Orlavel test (USA, 1.0), SHA-1 " + std::string(rows[2].sha1));

    // The named edition is left without a recipe, which rules out row 1, while row 0 drops out
    // through its disabled flag. Either reason is enough, so only row 2 remains.
    fixtures::use_test_recipes("test-eu-1.1");
    t.rows()[0].disabled = 1;
    EXPECT_FALSE(zanth::version_runnable(rows[0]));
    EXPECT_FALSE(zanth::version_runnable(rows[1]));
    EXPECT_TRUE(zanth::version_runnable(rows[2]));
    EXPECT_EQ(zanth::runnable_versions_text(rows),
              "\n  Orlavel test (USA, 1.0), SHA-1 " + std::string(rows[2].sha1));

    // Any value other than zero disables a row, 7 as well as 1. With no row left the text is
    // empty.
    t.rows()[2].disabled = 7;
    EXPECT_EQ(zanth::runnable_versions_text(rows), "");

    // Before `main` installs the recipe look-up nothing is runnable.
    zanth::set_recipe_check(nullptr);
    // Row 0 is enabled again, so the flag can't be the reason for the result below.
    t.rows()[0].disabled = 0;
    EXPECT_FALSE(zanth::version_runnable(rows[0]));
    // The look-up outlives this test, so it is put back for those that run after it.
    fixtures::use_test_recipes();
}

TEST(Regions, FourthGameCodeCharacter) {
    // Letters are matched exactly: a lower-case 'e' is not 'E', and a zero character gets the same
    // fallback text as an unlisted letter.
    const std::pair<char, const char*> cases[] = {{'D', "Germany"},        {'E', "USA"},
                                                  {'F', "France"},         {'J', "Japan"},
                                                  {'P', "Europe"},         {'U', "unknown region"},
                                                  {'e', "unknown region"}, {'\0', "unknown region"}};
    for (const auto& [letter, region] : cases) EXPECT_EQ(zanth::region_name(letter), region) << letter;
    TestTable t;
    EXPECT_EQ(zanth::region_name(t.table()[1]), "Europe");
}

TEST(DescribeVersion, NamesDigestHeaderCodeAndRevision) {
    TestTable t;
    const auto& row = t.table()[0];
    EXPECT_EQ(zanth::describe_version(row),
              "Orlavel test (USA, 1.1) (SHA-1 " + std::string(row.sha1) +
                  ", header \"ORLAVEL TEST EDITION\", game code NZOE, revision 1)");
}

TEST(GameEntries, OneRecordPerRunnableEdition) {
    TestTable t;
    // Leaves row 1 out, so three rows give two entries and row 2 becomes entries[1].
    fixtures::use_test_recipes("test-eu-1.1");
    // The top bit is set, so widening the address to 64 bits shows whether the sign is carried
    // along: zero extension would give 0x80001234 instead.
    t.rows()[2].boot_entry = 0x80001234;
    t.rows()[0].mod_game_id = "zanth1";
    // The unary plus below turns these lambdas, which capture nothing, into plain function
    // pointers that can be passed on and compared.
    auto boot = [](uint8_t*, vexil_context*) {};
    auto init = [](uint8_t*, vexil_context*) {};
    const auto entries = zanth::runnable_game_entries(+boot, +init, t.table());
    // Put back before the ASSERT, which would leave the test early and skip anything after it.
    fixtures::use_test_recipes();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].game_id, "zanth1.test.us11");
    EXPECT_EQ(entries[0].mod_game_id, "zanth1");
    EXPECT_EQ(entries[1].game_id, "zanth1.test.us10");
    const auto& e = entries[1];
    EXPECT_EQ(e.rom_hash, t.table()[2].rom_xxh3);
    EXPECT_EQ(e.internal_name, "ORLAVEL TEST EDITION");
    EXPECT_EQ(e.display_name, "Orlavel test (USA, 1.0)");
    EXPECT_TRUE(e.mod_game_id.empty());
    EXPECT_EQ(e.save_type, vexil::SaveType::None);
    EXPECT_NE(e.decompression_routine, nullptr);
    EXPECT_TRUE(e.has_compressed_code);
    EXPECT_EQ(e.entrypoint_address, int64_t(0xFFFFFFFF80001234ull)); // sign-extended
    EXPECT_EQ(e.entrypoint, +boot);
    EXPECT_EQ(e.thread_create_callback, nullptr);
    EXPECT_EQ(e.on_init_callback, +init);
}

// The built-in table describes the demo ROMs until a release swaps the data file.
TEST(BuiltInTable, ThreeRowsWithTheLayoutOfTheirCodeClass) {
    const auto rows = zanth::editions();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].code_class, "us11");
    EXPECT_EQ(rows[1].code_class, "us11");
    EXPECT_EQ(rows[2].code_class, "us10");
    // The first and last rows share a header name, so that name alone can't tell them apart.
    EXPECT_EQ(rows[0].header_name, rows[2].header_name);
    EXPECT_NE(rows[0].header_name, rows[1].header_name);
    EXPECT_EQ(zanth::shared_name_prefix().size(), 9u);
    // Short ids and game ids go into one set, because find_version takes either: all six must
    // differ, or a text could mean two editions.
    std::set<std::string_view> ids;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.short_id);
        EXPECT_EQ(row.header_name.size(), 20u);
        EXPECT_TRUE(row.header_name.starts_with(zanth::shared_name_prefix()));
        EXPECT_EQ(row.game_id.size(), 16u);
        EXPECT_GE(row.short_id.size(), 5u);
        // Looks in the built-in table, and the address must be that of this very row, so
        // editions() has to give the same storage on each call.
        EXPECT_EQ(zanth::find_version(row.short_id), &row);
        EXPECT_EQ(zanth::find_version(row.game_id), &row);
        // Each row names the short id of the row above it, and the first names none.
        EXPECT_EQ(row.previous_id, i == 0 ? std::string_view() : rows[i - 1].short_id);
        EXPECT_TRUE(ids.insert(row.short_id).second && ids.insert(row.game_id).second);
        EXPECT_EQ(row.tv_type, 1u);
        EXPECT_EQ(row.mod_game_id, "zanth1") << "mods name every demo edition by one id";
        EXPECT_EQ(row.rom_size, 12582912u);
        EXPECT_EQ(row.boot_entry, 0x80000400u);
        // The layout depends on the code class alone, so both us11 rows share every address. In
        // either class the chunk table lies 4 bytes after main_rom: 0x13B10 and 0x13B14, or
        // 0x139E0 and 0x139E4.
        const bool us11 = row.code_class == "us11";
        EXPECT_EQ(row.main_vram, us11 ? 0x80016AC0u : 0x80016990u);
        EXPECT_EQ(row.main_size, us11 ? 0xDF9A0u : 0xDCE80u);
        EXPECT_EQ(row.main_rom, us11 ? 0x13B10u : 0x139E0u);
        EXPECT_EQ(row.chunk_table, us11 ? 0x13B14u : 0x139E4u);
        EXPECT_EQ(row.game_entry, us11 ? 0x800C0480u : 0x800A2280u);
    }
    EXPECT_EQ(rows[0].revision, 1);
    EXPECT_EQ(rows[0].game_code[3], 'E');
    EXPECT_EQ(rows[1].game_code[3], 'P');
    EXPECT_EQ(rows[2].game_code[3], 'E');
}

} // namespace editions_test

// Mods that hook the game's functions read its code unpacked, where the game's sections place it: the
// entries' routine turns the ROM of a known edition into that edition's code blob, and any other ROM
// into nothing.
TEST(GameEntries, TheirRoutineUnpacksTheCodeOfAKnownEditionsRom) {
    zanth::VersionInfo edition = firstrun_test::test_edition(3 * 65536 - 100);
    const firstrun_test::TestRom rom = firstrun_test::make_test_rom(edition, 3);
    // Must be set before the edition is copied into `table` on the next line, or the routine
    // wouldn't recognise this ROM.
    edition.rom_xxh3 = XXH3_64bits(rom.image.data(), rom.image.size());
    const zanth::VersionInfo table[] = {edition};
    fixtures::use_test_recipes();
    const auto entries = zanth::runnable_game_entries(nullptr, nullptr, table);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(entries[0].has_compressed_code);

    // Starts with other bytes in it, so the routine has to replace the content, not append to it.
    std::vector<uint8_t> view = {1, 2, 3};
    entries[0].decompression_routine(view, rom.image);
    EXPECT_TRUE(view == rom.expected_blob);
    std::vector<uint8_t> other = rom.image;
    // One changed bit in the last byte gives another digest, so the ROM is no longer a known one.
    // The view still holds the full blob from the call before and must be emptied.
    other.back() ^= 1;
    entries[0].decompression_routine(view, other);
    EXPECT_TRUE(view.empty());
}
