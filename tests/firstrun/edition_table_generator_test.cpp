// The generator that turns an edition data file into the built-in table.
#include "run_tool.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace edition_table_generator_test {

// Twenty tab-separated names, the number of fields the generator demands in a row. The text ends
// in a line break, and the test of the optional column relies on that when it inserts another name
// just before it.
const char* const columns =
    "short_id\tgame_id\ttitle\theader_name\tshort_title\tgame_code\trevision\tsha1\tmd5\t"
    "rom_xxh3\trom_size\tcode_class\ttv_type\tdisabled\tboot_entry\tmain_vram\tmain_size\t"
    "main_rom\tchunk_table\tgame_entry\n";

// Builds one data line. `digests` fills three columns, SHA-1, MD5 and XXH3, and brings its own
// tabs. The game id takes the last four characters of the short id, so "gen-a-us11" gives
// "zanth1.gent.us11"; a short id under four characters would make substr throw. The title holds
// quotes so that their escaping is tested as well.
std::string row(const std::string& short_id, const std::string& header, const std::string& digests) {
    return short_id + "\tzanth1.gent." + short_id.substr(short_id.size() - 4) + "\tTitle \"" + short_id +
           "\"\t" + header + "\tShort\tNZOE\t1\t" + digests +
           "\t12582912\tus11\t1\t0\t0x80000400\t0x80016AC0\t0xDF9A0\t0x13B10\t0x13B14\t0x800C0480\n";
}

// The last digest is mostly zeros but not all zero, so it is accepted, and its leading zeros must
// reach the output.
const std::string known = "0123456789abcdef0123456789abcdef01234567\t0123456789abcdef0123456789abcdef\t"
                          "00000000000000ff";
// A dash in every digest column marks a ROM whose digests aren't known yet.
const std::string pending = "-\t-\t-";
// The MD5 alone may be missing; the SHA-1 and the XXH3 have to be both known or both pending.
const std::string no_md5 = "0123456789abcdef0123456789abcdef01234567\t-\t00000000000000ff";

// What one run of the generator left behind. `output` is empty if there is no table file, and
// `messages` joins both output streams.
struct Generated {
    int status;
    std::string output;
    std::string messages;
};

Generated generate(const zanth::test::TempFolder& dir, const std::string& data) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before CMake reads it.
    std::ofstream(dir / "editions.tsv") << data;
    // CMake's script mode needs the -D settings before -P, or the script wouldn't see them.
    const auto run = fixtures::run_tool({ZANTH_CMAKE_COMMAND, "-DDATA=" + (dir / "editions.tsv").string(),
                                         "-DOUTPUT=" + (dir / "table.cpp").string(), "-DNAMESPACE=gen",
                                         "-DFUNCTION=table", "-P", ZANTH_EDITION_TABLE_SCRIPT});
    // In a folder used twice, a run that wrote nothing would leave the earlier table to be read
    // here, so callers look at the status first.
    std::ifstream in(dir / "table.cpp");
    return {run.status,
            {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
            run.out + run.err};
}

TEST(EditionTableGenerator, WritesRowsWithPreviousIdsAndPendingDigests) {
    zanth::test::TempFolder dir;
    // The comment and the blank line before the column names must be skipped.
    const auto g = generate(dir, "# comment\n\n" + std::string(columns) +
                                     row("gen-a-us11", "ORLAVEL GEN EDITION1", known) +
                                     row("gen-b-eu11", "ORLAVEL GEN EDITION2", pending) +
                                     row("gen-c-us10", "ORLAVEL GEN EDITION1", no_md5));
    ASSERT_EQ(g.status, 0) << g.messages;
    // The first row has its quotes escaped, its XXH3 written as a 64-bit constant with all 16
    // digits, and an empty previous id, since no row comes before it.
    EXPECT_NE(g.output.find(
                  "{\"gen-a-us11\", \"zanth1.gent.us11\", \"Title \\\"gen-a-us11\\\"\", \"ORLAVEL GEN "
                  "EDITION1\", \"Short\", \"NZOE\", 1, \"0123456789abcdef0123456789abcdef01234567\", "
                  "\"0123456789abcdef0123456789abcdef\", 0x00000000000000ffull, 12582912ull, \"us11\", 1u, "
                  "0u, \"\", 0x80000400u"),
              std::string::npos)
        << g.output;
    // The second row is the pending one: a sentence stands in for the SHA-1, the MD5 is empty and
    // the XXH3 is 0. Its previous id is the short id of the row above.
    EXPECT_NE(g.output.find(
                  "\"not known yet (filled in when the ROM is built)\", \"\", 0ull, 12582912ull, \"us11\", "
                  "1u, 0u, \"gen-a-us11\""),
              std::string::npos)
        << g.output;
    // The third row points to the second, although its header name is that of the first: the chain
    // follows the order of the rows only.
    EXPECT_NE(g.output.find("\"gen-b-eu11\", 0x80000400u"), std::string::npos);
    EXPECT_NE(g.output.find("zanth::EditionTable table() { return rows; }"), std::string::npos);
}

TEST(EditionTableGenerator, TakesTheGamesModIdFromAnOptionalLastColumn) {
    // Inserted just before the final line break, so the new name becomes the 21st column.
    const std::string with_mods =
        std::string(columns).insert(std::string(columns).size() - 1, "\tmod_game_id");
    // Drops the line break of a row so that one more field can follow on the same line.
    auto strip = [](std::string line) { return line.substr(0, line.size() - 1); };
    zanth::test::TempFolder dir;
    // The three rows cover a filled field, a field left out altogether and one that is there but
    // empty.
    const auto g = generate(dir, with_mods + strip(row("gen-a-us11", "ORLAVEL GEN EDITION1", known)) +
                                     "\tzanth1\n" + row("gen-b-eu11", "ORLAVEL GEN EDITION2", known) +
                                     strip(row("gen-c-us10", "ORLAVEL GEN EDITION1", known)) + "\t\n");
    ASSERT_EQ(g.status, 0) << g.messages;
    EXPECT_NE(g.output.find("0x13B14u, 0x800C0480u, \"zanth1\"},\n"), std::string::npos) << g.output;
    // The search starts at the second row, where its short id first appears. The quotes on both
    // sides keep game ids such as "zanth1.gent.eu11" from matching.
    EXPECT_EQ(g.output.find("\"zanth1\"", g.output.find("gen-b-eu11")), std::string::npos)
        << "a row without the column, or with it empty, loads no mods: " << g.output;

    // Without the optional column the rows still end in an empty mod id, so the table has the same
    // shape for either kind of data file.
    const auto plain = generate(dir, std::string(columns) + row("gen-a-us11", "ORLAVEL GEN EDITION1", known) +
                                         row("gen-b-eu11", "ORLAVEL GEN EDITION2", known) +
                                         row("gen-c-us10", "ORLAVEL GEN EDITION1", known));
    ASSERT_EQ(plain.status, 0) << plain.messages;
    EXPECT_NE(plain.output.find("0x800C0480u, \"\"},\n"), std::string::npos) << plain.output;

    const std::string a = strip(row("gen-a-us11", "ORLAVEL GEN EDITION1", known));
    // The bad field is in the first row of each case. The repeated rows only bring the count up to
    // three.
    const struct {
        const char* what;
        std::string data;
        const char* message;
    } refused[] = {
        {"a quote", with_mods + a + "\tzan\"th\n" + a + "\tx\n" + a + "\tx\n", "may hold only"},
        {"a space", with_mods + a + "\tzan th\n" + a + "\tx\n" + a + "\tx\n", "may hold only"},
        {"without its column", std::string(columns) + a + "\tzanth1\n" + a + "\n" + a + "\n", "not 20"},
        {"a field too many", with_mods + a + "\tzanth1\tmore\n" + a + "\n" + a + "\n", "not 20 or 21"},
    };
    for (const auto& c : refused) {
        // A new folder for each case, so no table from an earlier run can be read by mistake.
        zanth::test::TempFolder bad;
        const auto r = generate(bad, c.data);
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_NE(r.messages.find(c.message), std::string::npos) << c.what << ": " << r.messages;
    }
}

TEST(EditionTableGenerator, RejectsRowsThatCouldNotIdentifyARom) {
    struct Case {
        const char* what;
        std::string data;
        const char* message;
    };
    const std::string a = row("gen-a-us11", "ORLAVEL GEN EDITION1", known);
    const std::string b = row("gen-b-eu11", "ORLAVEL GEN EDITION2", known);
    // Apart from the cases about the column line and the number of rows, each puts one bad row
    // between two good ones. The faults are kept narrow: "ORLAVEL GEN EDITION " still has 20
    // characters and fails only for its last one, the upper-case digest keeps its 40 digits, and
    // the zero digest swaps the final "ff" for "00" and keeps its 16.
    const Case cases[] = {
        {"no column line", a + b + a, "must name the columns"},
        {"two rows", columns + a + b, "exactly 3 editions"},
        {"short header name", columns + a + row("gen-b-eu11", "ORLAVEL GEN", known) + a, "20 characters"},
        {"trailing space", columns + a + row("gen-b-eu11", "ORLAVEL GEN EDITION ", known) + a,
         "20 characters"},
        {"other prefix", columns + a + row("gen-b-eu11", "ORLAVELXGEN EDITION2", known) + a,
         "must begin with"},
        {"short id too short", columns + a + row("us11", "ORLAVEL GEN EDITION2", known) + a, "5 to 16"},
        {"upper-case digest",
         columns + a + row("gen-b-eu11", "ORLAVEL GEN EDITION2", "A" + known.substr(1)) + a,
         "lower-case hex"},
        {"zero digest",
         columns + a + row("gen-b-eu11", "ORLAVEL GEN EDITION2", known.substr(0, known.size() - 2) + "00") +
             a,
         "not all zero"},
        {"one digest pending",
         columns + a + row("gen-b-eu11", "ORLAVEL GEN EDITION2", "-\t-\t00000000000000ff") + a, "both '-'"},
        {"short md5",
         columns + a +
             row("gen-b-eu11", "ORLAVEL GEN EDITION2",
                 "0123456789abcdef0123456789abcdef01234567\t0123\t00000000000000ff") +
             a,
         "md5 needs 32"},
        {"missing field", columns + a + "gen-b-eu11\tzanth1.gent.eu11\n" + a, "not 20"},
    };
    for (const Case& c : cases) {
        zanth::test::TempFolder dir;
        const auto g = generate(dir, c.data);
        EXPECT_NE(g.status, 0) << c.what;
        // The message is checked as well as the status, so that a row refused for some other
        // reason doesn't pass as the expected case.
        EXPECT_NE(g.messages.find(c.message), std::string::npos) << c.what << ": " << g.messages;
    }
}

} // namespace edition_table_generator_test
