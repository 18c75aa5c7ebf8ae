// The program's --check-rom and --version options, run as a child process on fixture
// ROMs, with Debian's sha1sum, xxhsum and dd as oracles and converters.
#include "rom_fixtures.h"
#include "run_tool.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace check_rom_program_test {

namespace fs = std::filesystem;

const std::string fixture_program = std::string(ZANTH_BINARY_DIR) + "/bin/zanth_fixture_editions";
const std::string program = std::string(ZANTH_BINARY_DIR) + "/bin/zanth";
const fs::path fixtures_folder = ZANTH_CHECK_ROM_FIXTURES;

// The fixture table's columns for one row (by short id).
std::vector<std::string> fixture_row(const std::string& short_id) {
    std::ifstream in(fixtures_folder / "editions.tsv");
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(short_id + "\t")) continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        return fields;
    }
    return {};
}

std::string first_word(const std::string& text) {
    return text.substr(0, text.find_first_of(" \n"));
}

// Runs the program for a one-shot answer, which follows the start line every start prints once it has
// read its settings.
fixtures::ToolRun one_shot(const std::vector<std::string>& args) {
    fixtures::ToolRun run = fixtures::run_tool(args);
    if (run.out.starts_with("[zanth] start: ")) run.out.erase(0, run.out.find('\n') + 1);
    return run;
}

class CheckRomProgram : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"sha1sum", "xxhsum", "dd"}) {
            if (!fixtures::tool_exists(tool)) GTEST_SKIP() << tool << " missing (tools/setup.sh installs it)";
        }
        // A settings folder that an earlier start left behind, so the first start's bindings
        // line stays out of the one-shot output; its graphics settings keep the original draw
        // distance, which a start does not log.
        fs::create_directories(dir / "settings");
        std::ofstream(dir / "settings" / "controls.cfg") << "preset = zanth-xbox\n";
        std::ofstream(dir / "settings" / "graphics.cfg") << "cfg_rev=3\ndraw_distance=original\n";
    }

    // The fixture build with an explicit game library, so that every edition counts as
    // having its recipe.
    fixtures::ToolRun check(const fs::path& rom, const std::string& which = fixture_program) {
        return one_shot({which, "--config", (dir / "settings").string(), "--game-lib", "unused.so",
                         "--check-rom", rom.string()});
    }

    zanth::test::TempFolder dir;
};

TEST_F(CheckRomProgram, EveryByteOrderOfAKnownDumpIsSupported) {
    const fs::path z64 = fixtures_folder / "fixture-eu11.z64";
    const fs::path v64 = dir / "fixture-eu11.v64";
    const fs::path n64 = dir / "fixture-eu11.n64";
    ASSERT_EQ(
        fixtures::run_tool({"dd", "if=" + z64.string(), "of=" + v64.string(), "conv=swab", "status=none"})
            .status,
        0);
    fixtures::write_file(n64, fixtures::reordered(fixtures::read_file(z64), 3));

    for (const fs::path& rom : {z64, v64, n64}) {
        SCOPED_TRACE(rom.filename().string());
        const auto run = check(rom);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out,
                  "[zanth] check-rom " + rom.string() + ": 0 fixt-eu-1.1\nOK: Orlavel fixture (Europe).\n");
    }

    // The program matched the file by the table's digests; those are Debian's digests of
    // the big-endian image.
    const auto row = fixture_row("fixt-eu-1.1");
    ASSERT_EQ(row.size(), 20u);
    EXPECT_EQ(first_word(fixtures::run_tool({"sha1sum", z64.string()}).out), row[7]);
    EXPECT_EQ(fixtures::run_tool({"xxhsum", "-H3", z64.string()}).out.find(") = " + row[9]) !=
                  std::string::npos,
              true);
}

TEST_F(CheckRomProgram, FilesThisBuildDoesNotRun) {
    auto flipped = fixtures::read_file(fixtures_folder / "fixture-us11.z64");
    flipped[0x12345] ^= 0x04;
    fixtures::write_file(dir / "flipped.z64", flipped);
    const std::string flipped_sha1 =
        first_word(fixtures::run_tool({"sha1sum", (dir / "flipped.z64").string()}).out);
    ASSERT_EQ(flipped_sha1.size(), 40u);

    fixtures::write_file(dir / "other.z64", fixtures::make_rom("ANOTHER GAME", "NAGP", 0));
    auto short_file = fixtures::read_file(fixtures_folder / "fixture-us11.z64");
    short_file.resize(63);
    fixtures::write_file(dir / "short.z64", short_file);
    fixtures::write_file(dir / "huge.z64", fixtures::make_rom("HUGE", "NHGE", 0, 64));
    fs::resize_file(dir / "huge.z64", 100'000'000); // sparse: the size alone rejects it
    fs::create_directory(dir / "folder.z64");

    struct Case {
        std::string file;
        std::string first_line;
        std::string text_start;
    };
    const Case cases[] = {
        {"flipped.z64", ": 5",
         "\"flipped.z64\" looks like Orlavel (\"ORLAVEL FIXTURE USA_\", game code NZOE, USA, "
         "header revision 1 (= version 1.1)), but it is not a dump this app knows: SHA-1 " +
             flipped_sha1 + ".\n\nIts header says Orlavel fixture (USA, 1.1), but the hash"},
        {"other.z64", ": 3",
         "\"other.z64\" is an N64 ROM, but not Orlavel. It is \"ANOTHER GAME\" (game code NAGP, "
         "Europe).\nThis app plays Orlavel (1999, the first game).\n\nThis app can run:\n  "
         "Orlavel fixture (USA, 1.1), SHA-1 "},
        {"short.z64", ": 2", "\"short.z64\" is not an N64 ROM."},
        {"huge.z64", ": 2", "\"huge.z64\" is not an N64 ROM."},
        {"folder.z64", ": 1", "The file \"folder.z64\" could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto run = check(dir / c.file);
        EXPECT_EQ(run.status, 3) << run.err;
        const std::string head = "[zanth] check-rom " + (dir / c.file).string() + c.first_line + "\n";
        EXPECT_TRUE(run.out.starts_with(head + c.text_start)) << run.out;
    }
}

TEST_F(CheckRomProgram, VersionOptionListsTheRunnableEditions) {
    const auto run = one_shot({fixture_program, "--config", (dir / "settings").string(), "--game-lib",
                               "unused.so", "--version", "nosuch"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "[zanth] --version nosuch: not a version this build runs. Runnable:\n  Orlavel fixture (USA, "
              "1.1), SHA-1 " +
                  fixture_row("fixt-us-1.1")[7] + "\n  Orlavel fixture (Europe), SHA-1 " +
                  fixture_row("fixt-eu-1.1")[7] + "\n  Orlavel fixture (USA, 1.0), SHA-1 " +
                  fixture_row("fixt-us-1.0")[7] + "\n");
}

// The built-in table describes the demo ROMs, with the digests of the ROMs the demo build makes.
TEST_F(CheckRomProgram, BuiltInTableListsTheDemoEditions) {
    const auto run = check(fixtures_folder / "fixture-us11.z64", program);
    EXPECT_EQ(run.status, 3);
    std::string listed = "This app can run:\n";
    for (const char* stem : {"demo-us-1.1", "demo-eu-1.1", "demo-us-1.0"}) {
        const std::string rom = std::string(ZANTH_BINARY_DIR) + "/demo/" + stem + ".z64";
        const std::string sha1 = first_word(fixtures::run_tool({"sha1sum", rom}).out);
        const char* title = std::string(stem) == "demo-us-1.1"   ? "Orlavel demo (USA, 1.1)"
                            : std::string(stem) == "demo-eu-1.1" ? "Orlavel demo (Europe)"
                                                                 : "Orlavel demo (USA, 1.0)";
        listed += std::string("  ") + title + ", SHA-1 " + sha1 + "\n";
    }
    EXPECT_TRUE(run.out.ends_with(listed)) << run.out;

    // The build installs the demo's recipes beside the program, so the demo editions are runnable
    // and the check is reached.
    const auto installed =
        one_shot({program, "--config", (dir / "settings").string(), "--check-rom", "unused.z64"});
    EXPECT_EQ(installed.status, 3);
    EXPECT_EQ(installed.out.rfind("[zanth] check-rom unused.z64: 1\n", 0), 0u) << installed.out;
}

} // namespace check_rom_program_test
