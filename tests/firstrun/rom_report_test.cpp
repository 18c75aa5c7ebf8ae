/*
 * Writes small generated ROM images to a temporary folder and checks the verdict on each: the
 * result, its status number, the matching table row and the exact text shown to the user.
 * Identification runs against the three-row fixture table, and whether a known edition can run
 * depends on the recipe hook and on the row's disabled flag. The command-line functions are then
 * run on the same kind of files, with their output captured in a temporary stream. The texts are
 * compared word for word, so a change of wording has to be made here as well.
 */
#include "firstrun/rom_check.h"
#include "firstrun/rom_check_command.h"

#include "rom_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace rom_report_test {

using fixtures::TestTable;
using zanth::RomCheckResult;
using zanth::test::TempFolder;

// Gives each test its own folder and edition table. The table's rows hold string views into texts
// that the table owns, so a copy of them is valid only as long as this fixture.
class RomReport : public testing::Test {
protected:
    // The recipe check is process-wide. Both calls return to every edition having a recipe, so a
    // test that takes one away does not change the next.
    void SetUp() override { fixtures::use_test_recipes(); }
    void TearDown() override { fixtures::use_test_recipes(); }

    // Writes the file at once and returns its path, so a table of cases can create its inputs
    // while it is being filled.
    std::filesystem::path file(const std::string& name, const std::vector<uint8_t>& bytes) {
        fixtures::write_file(dir / name, bytes);
        return dir / name;
    }
    // Takes the list from the library instead of spelling it out, so its users check where the
    // list stands; KnownEditionWithoutRecipe checks its words.
    std::string runnable_tail() const {
        return "\n\nThis app can run:" + zanth::runnable_versions_text(table.table());
    }

    TempFolder dir;
    TestTable table;
};

TEST_F(RomReport, VerdictsAndTexts) {
    const auto rows = table.table();
    auto flipped = fixtures::rom_row1();
    // 0x2000 lies behind the header, so the header still names version 1.1 while the SHA-1 matches
    // no row.
    flipped[0x2000] ^= 0x80;
    char flipped_sha1[41];
    zanth::sha1_hex(flipped, flipped_sha1);
    auto revision9 = fixtures::rom_row3();
    // 0x3F is the header's revision byte. No row has revision 9, so the report cannot name a
    // release the file claims to be.
    revision9[0x3F] = 9;
    char revision9_sha1[41];
    zanth::sha1_hex(revision9, revision9_sha1);
    std::vector<uint8_t> short_file = fixtures::rom_row1();
    // One byte less than the 64-byte N64 header.
    short_file.resize(63);
    std::filesystem::create_directory(dir / "folder.z64");

    struct Case {
        std::filesystem::path path;
        RomCheckResult result;
        uint32_t status;
        // A pointer into the table passed in, not to a copy, and null unless the result is ok.
        const zanth::VersionInfo* version;
        std::string text;
    };
    const std::string tail = runnable_tail();
    // Byte order is undone before hashing: good.n64 has its 32-bit words reversed and still
    // matches rows[1], and flipped.v64 has swapped halves while its expected SHA-1 was taken from
    // the unswapped image. A folder and a missing file give the same read error.
    const Case cases[] = {
        {file("good.n64", fixtures::reordered(fixtures::rom_row2(), 3)), RomCheckResult::ok, 0, &rows[1],
         "OK: Orlavel test (Europe)."},
        {dir / "folder.z64", RomCheckResult::read_error, 1, nullptr,
         "The file \"folder.z64\" could not be read. Check that it exists, that you may open it, and that it "
         "is "
         "not on a disconnected drive."},
        {dir / "missing.z64", RomCheckResult::read_error, 1, nullptr,
         "The file \"missing.z64\" could not be read. Check that it exists, that you may open it, and that "
         "it is "
         "not on a disconnected drive."},
        {file("short.z64", short_file), RomCheckResult::not_a_rom, 2, nullptr,
         "\"short.z64\" is not an N64 ROM. A cartridge dump is a .z64, .n64 or .v64 file of 8 to 64 MB; if "
         "you "
         "have a zip or 7z archive, extract it first."},
        {file("other.z64", fixtures::make_rom("SOME OTHER GAME", "NSOJ", 2)), RomCheckResult::not_zanth1, 3,
         nullptr,
         "\"other.z64\" is an N64 ROM, but not Orlavel. It is \"SOME OTHER GAME\" (game code NSOJ, Japan).\n"
         "This app plays Orlavel (1999, the first game)." +
             tail},
        {file("flipped.v64", fixtures::reordered(flipped, 1)), RomCheckResult::wrong_version, 5, nullptr,
         "\"flipped.v64\" looks like Orlavel (\"ORLAVEL TEST EDITION\", game code NZOE, USA, header revision "
         "1 "
         "(= version 1.1)), but it is not a dump this app knows: SHA-1 " +
             std::string(flipped_sha1) +
             ".\n\nIts header says Orlavel test (USA, 1.1), but the hash does not match any known dump of "
             "it: the "
             "file is modified or a bad dump." +
             tail},
        {file("rev9.z64", revision9), RomCheckResult::wrong_version, 5, nullptr,
         "\"rev9.z64\" looks like Orlavel (\"ORLAVEL TEST EDITION\", game code NZOE, USA, header revision 9 "
         "(= version 1.9)), but it is not a dump this app knows: SHA-1 " +
             std::string(revision9_sha1) +
             ".\nIt is a release this app does not know (a modified or damaged dump, or another release)." +
             tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        const zanth::RomCheck check = zanth::rom_report(c.path, rows);
        EXPECT_EQ(check.result, c.result);
        EXPECT_EQ(check.status, c.status);
        EXPECT_EQ(check.version, c.version);
        EXPECT_EQ(check.text, c.text);
    }
}

// A known release without a recipe has its own result and text, but shares status 5 with
// wrong_version and leaves the version null. The list names just the two other editions.
TEST_F(RomReport, KnownEditionWithoutRecipe) {
    fixtures::use_test_recipes("test-us-1.0");
    const auto check = zanth::rom_report(file("old.z64", fixtures::rom_row3()), table.table());
    EXPECT_EQ(check.result, RomCheckResult::no_recipe);
    EXPECT_EQ(check.status, 5u);
    EXPECT_EQ(check.version, nullptr);
    EXPECT_EQ(check.text,
              "\"old.z64\" is Orlavel test (USA, 1.0), a known release of the game. This version of the "
              "app cannot build it yet: it has no recipe for that release (support is planned for a "
              "later version).\n\nThis app can run:\n  Orlavel test (USA, 1.1), SHA-1 " +
                  std::string(table.table()[0].sha1) + "\n  Orlavel test (Europe), SHA-1 " +
                  std::string(table.table()[1].sha1));
}

TEST_F(RomReport, NothingRunnableChangesTheTail) {
    // Disabled rows still take part in identification, which is why the dump below gives no_recipe
    // and not wrong_version.
    for (auto& row : table.rows()) row.disabled = 1;
    const auto check =
        zanth::rom_report(file("other.z64", fixtures::make_rom("ANOTHER", "NANE", 0)), table.table());
    EXPECT_TRUE(check.text.ends_with(
        ".\nThis app plays Orlavel (1999, the first game).\n\nThis app runs no ROM version."))
        << check.text;
    // The game's own dump is then a known edition that cannot run.
    EXPECT_EQ(zanth::rom_report(file("good.z64", fixtures::rom_row1()), table.table()).result,
              RomCheckResult::no_recipe);
}

TEST_F(RomReport, HeaderBytesArePrintedOnlyInPrintableForm) {
    auto rom = fixtures::make_rom("EVIL", "N\x1b[E", 0);
    // The literal is split because \x takes every hex digit that follows, so \x9b would swallow
    // the 31.
    const char name[] = "\x1b]0;pwn\x07\x9b"
                        "31m X";
    std::memcpy(rom.data() + 0x20, name, sizeof name - 1);
    const auto check = zanth::rom_report(file("evil.z64", rom), table.table());
    EXPECT_EQ(check.result, RomCheckResult::not_zanth1);
    EXPECT_EQ(check.identity.header_name.substr(0, 4), "\x1b]0;"); // kept raw for comparisons
    // One ? stands for each unprintable byte: BEL and 0x9B give two in a row, and ESC gives one in
    // the name and one in the code. The E that ends the code still yields USA.
    EXPECT_NE(check.text.find("It is \"?]0;pwn??31m X\" (game code N?[E, USA)"), std::string::npos)
        << check.text;
    for (const char c : check.text) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte <= 0x7E)) << int(byte);
    }
}

TEST_F(RomReport, FormattedPartIsCutAt600BytesTheTailIsNot) {
    // File systems keep names under 256 bytes, so the long name goes through an
    // identification made beforehand.
    zanth::RomIdentity id;
    // rom_check_for works from this identity and the path, so nothing has to exist under /roms.
    // The five bytes copied below are four letters and the NUL.
    id.readable = id.is_rom = true;
    id.header_name = "ANOTHER";
    std::memcpy(id.game_code, "NANE", 5);
    const std::string tail = "\nThis app plays Orlavel (1999, the first game)." + runnable_tail();

    const std::string leaf = std::string(700, 'n');
    auto check = zanth::rom_check_for(id, "/roms/" + leaf, table.table());
    EXPECT_EQ(check.result, RomCheckResult::not_zanth1);
    // The quote and 598 letters make 599 bytes, so the cut comes before the name ends and the rest
    // of the sentence is lost, while the tail is added after the cut.
    EXPECT_EQ(check.text, "\"" + std::string(598, 'n') + tail);

    // A two-byte character across the cut is dropped whole, never left half.
    const std::string accented = std::string(597, 'a') + "\xc3\xa9" + std::string(100, 'z');
    // The quote and 597 letters make 598 bytes, so just the first half of the two-byte character
    // would still fit into 599.
    check = zanth::rom_check_for(id, "/roms/" + accented, table.table());
    EXPECT_EQ(check.text, "\"" + std::string(597, 'a') + tail);

    const std::string fits = std::string(500, 'f');
    check = zanth::rom_check_for(id, "/roms/" + fits, table.table());
    EXPECT_EQ(check.text, "\"" + fits +
                              "\" is an N64 ROM, but not Orlavel. It is \"ANOTHER\" (game code NANE, USA)." +
                              tail);
}

// A trailing separator leaves the path without a last component, so the quoted name is empty; the
// path itself is a folder and cannot be read as a file.
TEST_F(RomReport, PathEndingInASeparatorQuotesAnEmptyName) {
    const auto check = zanth::rom_report(dir.path().string() + "/", table.table());
    EXPECT_EQ(check.result, RomCheckResult::read_error);
    EXPECT_TRUE(check.text.starts_with("The file \"\" could not be read.")) << check.text;
}

// The number in the printed line is the status of the check, while the exit status is a separate
// value: a folder prints 1 but exits with 3. The edition's short id follows the number when the
// ROM is accepted.
TEST_F(RomReport, CheckRomCommandPrintsTheLineAndReport) {
    struct Case {
        std::filesystem::path path;
        int exit_status;
        std::string first_line;
    };
    const std::string good = file("good.v64", fixtures::reordered(fixtures::rom_row1(), 1)).string();
    const std::string other = file("other.z64", fixtures::make_rom("ANOTHER", "NANE", 0)).string();
    const Case cases[] = {
        {good, 0, "[zanth] check-rom " + good + ": 0 test-us-1.1\nOK: Orlavel test (USA, 1.1).\n"},
        {other, 3, "[zanth] check-rom " + other + ": 3\n\"other.z64\" is an N64 ROM"},
        {dir.path(), 3, "[zanth] check-rom " + dir.path().string() + ": 1\nThe file "},
    };
    for (const Case& c : cases) {
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(zanth::firstrun::check_rom_command(c.path.string(), out, table.table()), c.exit_status);
        // The stream was just written, so it must be rewound before reading. `ch` is an int so
        // that EOF differs from the byte 0xFF.
        std::rewind(out);
        std::string printed;
        for (int ch; (ch = std::fgetc(out)) != EOF;) printed += char(ch);
        std::fclose(out);
        EXPECT_TRUE(printed.starts_with(c.first_line)) << printed;
        EXPECT_TRUE(printed.ends_with("\n"));
    }
}

// A file's name may hold anything but '/' and NUL: in every report, and in the check-rom line, it is
// shown escaped, so that it can neither drive the terminal nor add a line; the text is otherwise the
// one a plain name gets.
TEST_F(RomReport, AFileNameIsShownEscapedInEveryReportAndTheCheckRomLine) {
    // Holds an escape sequence, a bell and a line break. In the expected form the first two
    // control bytes become \x with two hex digits, and the break becomes a backslash and an n.
    const std::string hostile = "a\x1b[2J\x07\nb.z64";
    const std::string shown = "a\\x1b[2J\\x07\\nb.z64";
    auto flipped = fixtures::rom_row1();
    flipped[0x2000] ^= 0x80;
    std::vector<uint8_t> short_file = fixtures::rom_row1();
    short_file.resize(63);
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> bytes; // none: the file is missing
        RomCheckResult result;
    };
    const Case cases[] = {
        {"missing", std::nullopt, RomCheckResult::read_error},
        {"short", short_file, RomCheckResult::not_a_rom},
        {"other", fixtures::make_rom("SOME OTHER GAME", "NSOJ", 2), RomCheckResult::not_zanth1},
        {"flipped", flipped, RomCheckResult::wrong_version},
    };
    const auto command_output = [&](const std::filesystem::path& path) {
        std::FILE* out = std::tmpfile();
        EXPECT_NE(out, nullptr);
        zanth::firstrun::check_rom_command(path.string(), out, table.table());
        std::rewind(out);
        std::string printed;
        for (int ch; (ch = std::fgetc(out)) != EOF;) printed += char(ch);
        std::fclose(out);
        return printed;
    };
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        // Going on behind the inserted text keeps a replacement from being searched again.
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One folder per case keeps the two paths equal up to the last name, so the plain file's
        // report with the name swapped is the expected text. For the missing case neither file is
        // written.
        const std::filesystem::path folder = dir / c.name;
        std::filesystem::create_directory(folder);
        if (c.bytes) {
            fixtures::write_file(folder / "plain.z64", *c.bytes);
            fixtures::write_file(folder / hostile, *c.bytes);
        }
        const zanth::RomCheck plain = zanth::rom_report(folder / "plain.z64", table.table());
        const zanth::RomCheck check = zanth::rom_report(folder / hostile, table.table());
        EXPECT_EQ(check.result, c.result);
        EXPECT_EQ(check.text, replaced(plain.text, "\"plain.z64\"", "\"" + shown + "\""));
        // The name occurs in the path of the check-rom line and again in the quoted report, and
        // both must be escaped.
        EXPECT_EQ(command_output(folder / hostile),
                  replaced(command_output(folder / "plain.z64"), "plain.z64", shown));
    }
}

TEST_F(RomReport, VersionOptionNamesARunnableEditionOrListsThem) {
    const auto rows = table.table();
    // Without its recipe the Europe edition is refused just like an unknown name: a null result
    // and a message listing the two editions left. The accepted lookup goes by game id and returns
    // a pointer into `rows`.
    fixtures::use_test_recipes("test-eu-1.1");
    EXPECT_EQ(zanth::firstrun::version_option("zanth1.test.us10", stderr, rows), &rows[2]);

    for (const char* text : {"nosuch", "test-eu-1.1"}) {
        std::FILE* err = std::tmpfile();
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(zanth::firstrun::version_option(text, err, rows), nullptr);
        std::rewind(err);
        std::string printed;
        for (int ch; (ch = std::fgetc(err)) != EOF;) printed += char(ch);
        std::fclose(err);
        EXPECT_EQ(printed,
                  "[zanth] --version " + std::string(text) +
                      ": not a version this build runs. Runnable:\n  Orlavel test (USA, 1.1), SHA-1 " +
                      std::string(rows[0].sha1) + "\n  Orlavel test (USA, 1.0), SHA-1 " +
                      std::string(rows[2].sha1) + "\n");
    }
}

// A number without a sentence of its own, here 6 and the largest uint32_t, gets the unknown-error
// text.
TEST(RomResultText, OneSentencePerStatus) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "OK: a supported Orlavel ROM."},
        {1, "The file couldn't be opened."},
        {2, "This file isn't an N64 ROM (.z64, .n64 or .v64)."},
        {3, "This N64 ROM isn't Orlavel."},
        {4, "This game isn't supported yet."},
        {5, "This is Orlavel, but not a version this build runs, or the ROM was modified."},
        {6, "The ROM couldn't be loaded (unknown error)."},
        {0xFFFFFFFF, "The ROM couldn't be loaded (unknown error)."},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(zanth::rom_result_text(status), text) << status;
    // The same object must come back for the same status, so returning a string built on each call
    // would fail here.
    EXPECT_EQ(&zanth::rom_result_text(3), &zanth::rom_result_text(3));
}

// wrong_version and no_recipe share status 5 but have separate pages, so the page id has to come
// from the result, not from the status.
TEST(RomCheckPage, OnePagePerResult) {
    EXPECT_EQ(zanth::rom_check_page_id(RomCheckResult::ok), "rom_ok");
    EXPECT_EQ(zanth::rom_check_page_id(RomCheckResult::read_error), "rom_read_error");
    EXPECT_EQ(zanth::rom_check_page_id(RomCheckResult::not_a_rom), "rom_not_a_rom");
    EXPECT_EQ(zanth::rom_check_page_id(RomCheckResult::not_zanth1), "rom_not_zanth1");
    EXPECT_EQ(zanth::rom_check_page_id(RomCheckResult::wrong_version), "rom_wrong_version");
    EXPECT_EQ(zanth::rom_check_page_id(RomCheckResult::no_recipe), "rom_no_recipe");
}

} // namespace rom_report_test
