// The texture pack database: reading "lumara.json" with its defaults and enumeration texts, writing
// it back in the one sorted, indented form (Python's json module as the outside printer), the hash
// index, the effective operation and shift under defaults and filters, and the wildcard matcher
// against Python's fnmatch.fnmatchcase.
#include "lumara/textures/replacement_database.h"
#include "tests/firstrun/run_tool.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <span>
#include <sstream>

namespace replacement_database_test {

using Lumara::ReplacementAutoPath;
using Lumara::ReplacementDatabase;
using Lumara::ReplacementOperation;
using Lumara::ReplacementShift;
using Lumara::ReplacementTexture;
using json = nlohmann::json;

// Reads a JSON text into a fresh database, so what a key leaves out shows the constructed or read
// default and nothing from an earlier case. The count starts at 0 here and is handed out when the
// caller asks for it; a text that cannot be parsed or read raises through this function.
ReplacementDatabase readText(const std::string& text, uint32_t* unknown = nullptr) {
    ReplacementDatabase database;
    uint32_t count = 0;
    database.read(json::parse(text), count);
    if (unknown != nullptr) *unknown = count;
    return database;
}

// The database as it would be saved. The JSON library's default object keeps its keys sorted, so
// two databases with equal saved contents give equal texts, and dump raises on a string that is
// not valid UTF-8.
std::string written(const ReplacementDatabase& database) {
    return database.toJson().dump(4);
}

// A file without a "configuration" keeps the constructed defaults (shift half, hash version 5),
// while an empty "configuration" is read as an old one: version 1, so shift none and hash version
// 1. Naming version 3 brings the half shift back but leaves the hash version at 1, and keys that
// are spelt out win over both.
TEST(ReplacementDatabaseTest, ConfigurationDefaultsFollowTheFileAndItsVersion) {
    struct Case {
        const char* file;
        ReplacementOperation operation;
        ReplacementShift shift;
        uint32_t hashVersion;
    };
    const Case cases[] = {
        {R"({})", ReplacementOperation::Stream, ReplacementShift::Half, 5},
        {R"({"configuration": {}})", ReplacementOperation::Stream, ReplacementShift::None, 1},
        {R"({"configuration": {"configurationVersion": 2}})", ReplacementOperation::Stream,
         ReplacementShift::None, 1},
        {R"({"configuration": {"configurationVersion": 3}})", ReplacementOperation::Stream,
         ReplacementShift::Half, 1},
        {R"({"configuration": {"configurationVersion": 1, "defaultShift": "half", "hashVersion": 4,
             "defaultOperation": "stall", "autoPath": "rice"}})",
         ReplacementOperation::Stall, ReplacementShift::Half, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ReplacementDatabase database = readText(c.file);
        EXPECT_EQ(database.config.defaultOperation, c.operation);
        EXPECT_EQ(database.config.defaultShift, c.shift);
        EXPECT_EQ(database.config.hashVersion, c.hashVersion);
        // Whatever version the file named, the database in memory is at version 3 after reading.
        // The shift has to be settled from the file's own version during the read, because
        // afterwards that version is gone.
        EXPECT_EQ(database.config.configurationVersion, 3u);
        EXPECT_EQ(database.toJson()["configuration"]["configurationVersion"], 3);
        // A version-2 file saved again keeps the shift it was read with, now spelt out.
        EXPECT_EQ(readText(written(database)).config.defaultShift, c.shift);
    }
    // The table above has no column for the automatic path, so its one value other than the
    // default is checked on its own.
    EXPECT_EQ(readText(R"({"configuration": {"autoPath": "rice"}})").config.autoPath,
              ReplacementAutoPath::Rice);
}

// A configuration version out of range keeps its default with a line; a hash version out of range is
// past every version this program reads (the pack loader then drops the database and says so).
TEST(ReplacementDatabaseTest, VersionsOutOfRange) {
    // The captured text is compared whole: the bad configuration version gives one line and the
    // hash version of 1e70 in the same file gives none.
    testing::internal::CaptureStderr();
    const ReplacementDatabase database =
        readText(R"({"configuration": {"hashVersion": 1e70, "configurationVersion": -1}})");
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "[lumara] a texture pack's lumara.json: \"configurationVersion\" is -1, out of range; 1 is used "
        "instead\n");
    EXPECT_GT(database.config.hashVersion, ReplacementDatabase::newestHashVersion);
    // The version fell back to 1, not to the newest 3, so the shift default is that of old files.
    EXPECT_EQ(database.config.defaultShift, ReplacementShift::None);
    // This capture spans the loop and the two reads after it, none of which may print.
    testing::internal::CaptureStderr();
    for (const char* text :
         {R"({"configuration": {"hashVersion": 4294967295}})",
          R"({"configuration": {"hashVersion": 4294967296}})", R"({"configuration": {"hashVersion": -1}})",
          R"({"configuration": {"hashVersion": -0.5}})"}) {
        // Values that do not fit end at the largest uint32_t instead of wrapping or truncating
        // into a plausible version: a plain cast could turn 4294967296 into 0, and cutting off the
        // fraction would turn -0.5 into 0. The first text is that largest number itself and reads
        // as it stands.
        EXPECT_EQ(readText(text).config.hashVersion, 4294967295u) << text;
    }
    // A fraction inside the range is cut off, so 4.5 reads as 4.
    EXPECT_EQ(readText(R"({"configuration": {"hashVersion": 4.5}})").config.hashVersion, 4u);
    EXPECT_EQ(readText(R"({"configuration": {}})").config.hashVersion, 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Enumeration texts are compared with their case, and a value that is no string at all counts as
// unknown too instead of raising. An unknown value is not the same as a missing one: a texture
// without an operation reads as Auto, one with an unknown operation as Preload.
TEST(ReplacementDatabaseTest, UnknownEnumerationTextsReadAsTheFirstValueAndAreCounted) {
    uint32_t unknown = 0;
    const ReplacementDatabase database = readText(R"({
        "configuration": {"autoPath": "Rice", "defaultOperation": 2, "defaultShift": "HALF"},
        "textures": [
            {"hashes": {"lumara": "1"}, "operation": "Stall", "shift": "quarter"},
            {"hashes": {"lumara": "2"}, "operation": "stall", "shift": "half"}
        ],
        "operationFilters": [{"wildcard": "a", "operation": null}],
        "shiftFilters": [{"wildcard": "b", "shift": []}]
    })",
                                                  &unknown);
    // Three from the configuration ("Rice", 2, "HALF"), two from the first texture ("Stall",
    // "quarter") and one from each filter (null, []) make 7; the second texture adds none.
    EXPECT_EQ(unknown, 7u);
    EXPECT_EQ(database.config.autoPath, ReplacementAutoPath::Lumara);
    EXPECT_EQ(database.config.defaultOperation, ReplacementOperation::Preload);
    EXPECT_EQ(database.config.defaultShift, ReplacementShift::None);
    EXPECT_EQ(database.textures[0].operation, ReplacementOperation::Preload);
    EXPECT_EQ(database.textures[0].shift, ReplacementShift::None);
    // The second texture shows that a bad entry before it does not disturb the reading of a good
    // one.
    EXPECT_EQ(database.textures[1].operation, ReplacementOperation::Stall);
    EXPECT_EQ(database.textures[1].shift, ReplacementShift::Half);
    EXPECT_EQ(database.operationFilters[0].operation, ReplacementOperation::Preload);
    EXPECT_EQ(database.shiftFilters[0].shift, ReplacementShift::None);
}

// Covers the older key "lumarav1", missing keys, and backslashes in wildcards, then checks which
// of these the written form keeps.
TEST(ReplacementDatabaseTest, EntriesAndFiltersReadAndWriteAsTheFileFormatSays) {
    const ReplacementDatabase database = readText(R"({
        "textures": [
            {"path": "hud/score", "hashes": {"lumarav1": "00000000000000aa"}, "operation": "auto", "shift": "none"},
            {"hashes": {"lumarav1": "1", "lumara": "00000000000000bb", "rice": "1a2b#3"}, "operation": "preload"},
            {}
        ],
        "operationFilters": [{"wildcard": "hud\\*"}],
        "shiftFilters": [{"wildcard": "bg/*"}],
        "extraFiles": ["notes.txt"]
    })");
    ASSERT_EQ(database.textures.size(), 3u);
    // With "lumarav1" alone its text becomes the hash; in the next entry both keys are given and
    // "lumara" wins, although "lumarav1" stands first in the file.
    EXPECT_EQ(database.textures[0].hashes.lumara, "00000000000000aa");
    EXPECT_EQ(database.textures[1].hashes.lumara, "00000000000000bb");
    EXPECT_EQ(database.textures[1].hashes.rice, "1a2b#3");
    EXPECT_EQ(database.textures[2].operation, ReplacementOperation::Auto);
    EXPECT_EQ(database.textures[2].shift, ReplacementShift::Auto);
    // The JSON text holds one escaped backslash, so the wildcard arrives as hud\* and is stored
    // with a forward slash, the separator that the paths matched against it use.
    EXPECT_EQ(database.operationFilters[0].wildcard, "hud/*");
    // A filter that names no operation streams, and one that names no shift shifts by half. Auto
    // would say nothing in a filter, unlike in a texture entry, where it hands the choice on.
    EXPECT_EQ(database.operationFilters[0].operation, ReplacementOperation::Stream);
    EXPECT_EQ(database.shiftFilters[0].shift, ReplacementShift::Half);

    // Writing leaves out an operation or shift that is Auto, since a missing key reads back as
    // Auto. Both hash keys are written even when empty, and a hash read from "lumarav1" comes out
    // under "lumara".
    const json out = database.toJson();
    EXPECT_EQ(out["textures"][0], json::parse(R"({"path": "hud/score", "shift": "none",
        "hashes": {"lumara": "00000000000000aa", "rice": ""}})"));
    EXPECT_EQ(out["textures"][1], json::parse(R"({"path": "", "operation": "preload",
        "hashes": {"lumara": "00000000000000bb", "rice": "1a2b#3"}})"));
    EXPECT_EQ(out["textures"][2], json::parse(R"({"path": "", "hashes": {"lumara": "", "rice": ""}})"));
    EXPECT_EQ(out["operationFilters"], json::parse(R"([{"wildcard": "hud/*", "operation": "stream"}])"));
    EXPECT_EQ(out["extraFiles"], json::parse(R"(["notes.txt"])"));
}

// Structure and plain values are strict where enumeration values are lenient: a wrong kind raises
// for a path, a hash, a number, a wildcard or a list. Each text is well-formed JSON, so the
// exception comes from reading the value and not from parsing it.
TEST(ReplacementDatabaseTest, ValuesOfTheWrongKindRaiseTheJsonLibrarysError) {
    const char* files[] = {
        R"([])",
        R"({"configuration": []})",
        R"({"configuration": {"hashVersion": "5"}})",
        R"({"textures": {}})",
        R"({"textures": ["x"]})",
        R"({"textures": [{"path": 3}]})",
        R"({"textures": [{"hashes": "ab"}]})",
        R"({"textures": [{"hashes": {"lumara": 12}}]})",
        R"({"operationFilters": [{"wildcard": false}]})",
        R"({"shiftFilters": "x"})",
        R"({"extraFiles": [1]})",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // A new database for each text, so that nothing a failed read left behind can affect the
        // next one.
        ReplacementDatabase database;
        uint32_t unknown = 0;
        EXPECT_THROW(database.read(json::parse(file), unknown), json::exception);
    }
}

// Reading the file's bytes, entry by entry as the parser finishes each, gives what reading their
// parsed value gives, or raises where that raises.
TEST(ReplacementDatabaseTest, ReadingTheBytesEqualsReadingTheirParsedValue) {
    // Most of these texts test which "textures" counts. The parser keeps the last value of a
    // repeated key, so entries already read from an earlier list must be dropped along with their
    // unknown counts and their errors: a path of 1 in a list that is later replaced by [] does not
    // raise. Lists named "textures" deeper down, or below a top-level array, must not be taken for
    // the database's own.
    const char* files[] = {
        R"({})",
        R"({"textures": [{"path": "a", "hashes": {"lumara": "1"}, "operation": "Preload", "shift": "x"},
                         {"hashes": {"lumarav1": "2", "rice": "r"}}, {}],
            "configuration": {"autoPath": "rice", "defaultShift": "odd"},
            "operationFilters": [{"wildcard": "a\\*"}], "extraFiles": ["e"]})",
        R"({"textures": [{"path": "first", "hashes": {"lumara": "1"}}], "textures": [{"path": "second"}]})",
        R"({"textures": [{"path": "first"}], "textures": 5})",
        R"({"textures": [{"path": 1}], "textures": []})",
        R"({"textures": [{"operation": "odd"}], "textures": [{"shift": "odd"}, {"path": 2}]})",
        R"({"textures": [{"operation": "odd"}], "textures": [{"shift": "odd"}]})",
        R"({"textures": 5, "textures": [{"path": "second"}]})",
        R"({"textures": {"a": {"path": "inside an object"}}})",
        R"({"textures": [{"path": "a"}, "x"]})",
        R"({"textures": [[{"path": "nested"}]]})",
        R"({"textures": [{"path": "a", "extra": {"textures": [{"path": "deeper"}]}}]})",
        R"({"other": [{"path": "a"}], "textures": [{"path": "b"}]})",
        R"([{"textures": [{"path": "a"}]}])",
        R"({"textures": [{"path": 3}]})",
        R"({"textures": [{"path": "a"}] )",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string text = file;
        // The span borrows the bytes of text, which therefore has to outlive both reads; its size
        // leaves out the terminating zero.
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        ReplacementDatabase fromValue;
        ReplacementDatabase fromBytes;
        uint32_t unknownFromValue = 0;
        uint32_t unknownFromBytes = 0;
        bool valueRaised = false;
        // Parsing stands inside the try as well, so the last text, which lacks its closing brace,
        // counts as one that raises.
        try {
            fromValue.read(json::parse(text), unknownFromValue);
        } catch (const json::exception&) {
            valueRaised = true;
        }
        // When the value raises, the bytes must raise too, but what either database holds by then
        // is not compared.
        if (valueRaised) {
            EXPECT_THROW(fromBytes.readFile(bytes, unknownFromBytes, "lumara.json"), json::exception);
            continue;
        }
        ASSERT_NO_THROW(fromBytes.readFile(bytes, unknownFromBytes, "lumara.json"));
        // The hash index and the unknown count are not part of the written text, so each needs its
        // own comparison. With "odd" once in a dropped list and once in the list that stays, the
        // count must be 1 and not 2.
        EXPECT_EQ(written(fromBytes), written(fromValue));
        EXPECT_EQ(fromBytes.hashIndex, fromValue.hashIndex);
        EXPECT_EQ(unknownFromBytes, unknownFromValue);
    }
}

// Python parses the written text and prints it again. Equal output proves the key order, the
// indentation, the form of empty lists and that no newline ends the text.
TEST(ReplacementDatabaseTest, WrittenFileIsWhatPythonPrintsSortedWithFourSpaces) {
    ReplacementDatabase database = readText(R"({
        "configuration": {"autoPath": "rice", "defaultOperation": "preload", "hashVersion": 4},
        "textures": [{"path": "a/b", "hashes": {"lumara": "0123456789abcdef"}, "shift": "half"}],
        "operationFilters": [{"wildcard": "*", "operation": "stall"}],
        "shiftFilters": [{"wildcard": "x?", "shift": "none"}],
        "extraFiles": ["y", "z"]
    })");
    zanth_test::TempFolder folder;
    for (const auto& [name, text] : {std::pair{"full.json", written(database)},
                                     std::pair{"default.json", written(ReplacementDatabase())}}) {
        SCOPED_TRACE(name);
        const auto path = folder.path() / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before Python opens it. Binary mode keeps the line ends as they were written.
        std::ofstream(path, std::ios::binary) << text;
        const fixtures::ToolRun python = fixtures::run_tool(
            {"python3", "-c",
             "import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1])), indent=4, "
             "sort_keys=True, ensure_ascii=False))",
             path.string()});
        ASSERT_EQ(python.status, 0) << python.err;
        EXPECT_EQ(text, python.out);
    }
    const json defaults = ReplacementDatabase().toJson();
    EXPECT_EQ(defaults["configuration"]["configurationVersion"], 3);
    EXPECT_EQ(defaults["configuration"]["hashVersion"], 5);
    EXPECT_TRUE(defaults["textures"].empty() && defaults["extraFiles"].empty());
    // Invalid UTF-8 cannot be printed.
    database.textures[0].path = "\xff";
    // The byte 0xff occurs in no UTF-8 text, so printing raises instead of writing a file that
    // other readers would reject.
    EXPECT_THROW(written(database), json::exception);
}

TEST(ReplacementDatabaseTest, HashIndexFindsTheLaterOfTwoEntriesAndAddingOverwritesIt) {
    ReplacementDatabase database = readText(R"({"textures": [
        {"path": "first", "hashes": {"lumara": "00000000000000ab"}},
        {"path": "second", "hashes": {"lumara": "AB"}},
        {"path": "none"}
    ]})");
    // "00000000000000ab" and "AB" are the same number and share one key, and the entry without a
    // hash gets none, which leaves one key for three entries.
    EXPECT_EQ(database.hashIndex.size(), 1u);
    EXPECT_EQ(database.getReplacement(0xab).path, "second");

    ReplacementTexture entry;
    entry.path = "third";
    entry.hashes.lumara = ReplacementDatabase::hashToString(0xab);
    entry.shift = ReplacementShift::None;
    // The result is the position of the entry written. The index points 0xab at entry 1, so that
    // one is replaced in place and the earlier entry with the same hash stays as it is.
    EXPECT_EQ(database.addReplacement(entry), 1u);
    EXPECT_EQ(database.textures[0].path, "first");
    EXPECT_EQ(database.textures[1].path, "third");
    EXPECT_EQ(database.textures[1].shift, ReplacementShift::None);

    entry.hashes.lumara = "0000000000000001";
    // A hash the index does not know is appended: three entries exist, so the new one stands at 3
    // and can be found at once without rebuilding the index.
    EXPECT_EQ(database.addReplacement(entry), 3u);
    EXPECT_EQ(database.getReplacement(1).path, "third");

    // A hash without an entry gives an empty one with both choices on Auto, so callers tell a miss
    // by its empty texts and not by an error.
    const ReplacementTexture missing = database.getReplacement(0x77);
    EXPECT_TRUE(missing.path.empty() && missing.hashes.lumara.empty() && missing.hashes.rice.empty());
    EXPECT_EQ(missing.operation, ReplacementOperation::Auto);
    EXPECT_EQ(missing.shift, ReplacementShift::Auto);
}

TEST(ReplacementDatabaseTest, HashTexts) {
    EXPECT_EQ(ReplacementDatabase::hashToString(0x1a), "000000000000001a");
    EXPECT_EQ(ReplacementDatabase::hashToString(~0ull), "ffffffffffffffff");
    // Reading is looser than writing: either case, leading spaces and a 0x prefix are accepted,
    // and reading stops at the first character that is no hex digit, so "1ag" gives 0x1a. A text
    // without digits gives 0.
    const std::pair<const char*, uint64_t> parsed[] = {
        {"000000000000001a", 0x1a},  {"1A", 0x1a}, {"  0x1a", 0x1a}, {"1ag", 0x1a}, {"", 0}, {"zz", 0},
        {"ffffffffffffffff", ~0ull},
    };
    for (const auto& [text, hash] : parsed) {
        EXPECT_EQ(ReplacementDatabase::stringToHash(text), hash) << text;
    }
}

// The order of precedence is the entry's own choice, then the last filter that matches, then the
// configured default.
TEST(ReplacementDatabaseTest, EffectiveChoicesFollowDefaultsAndTheLastMatchingFilter) {
    ReplacementDatabase database = readText(R"({
        "configuration": {"configurationVersion": 3, "defaultOperation": "stall", "defaultShift": "none"},
        "operationFilters": [{"wildcard": "*", "operation": "preload"}, {"wildcard": "hud/*", "operation": "stream"}],
        "shiftFilters": [{"wildcard": "*.png", "shift": "half"}]
    })");
    // Both filters match this path and the later one wins; the next path matches "*" alone and
    // gets Preload, not the default Stall.
    EXPECT_EQ(database.resolveOperation("hud/a.dds", ReplacementOperation::Auto),
              ReplacementOperation::Stream);
    EXPECT_EQ(database.resolveOperation("bg/a.dds", ReplacementOperation::Auto),
              ReplacementOperation::Preload);
    EXPECT_EQ(database.resolveOperation("bg/a.dds", ReplacementOperation::Stall),
              ReplacementOperation::Stall);
    EXPECT_EQ(database.resolveShift("a.png", ReplacementShift::Auto), ReplacementShift::Half);
    // Filters compare case, so "*.png" misses "a.PNG" and the default applies.
    EXPECT_EQ(database.resolveShift("a.PNG", ReplacementShift::Auto), ReplacementShift::None);
    EXPECT_EQ(database.resolveShift("a.png", ReplacementShift::None), ReplacementShift::None);
    // With no filter left and a default of Auto, nothing settles the choice and Auto comes back,
    // so callers must be ready for it.
    database.operationFilters.clear();
    database.config.defaultOperation = ReplacementOperation::Auto;
    EXPECT_EQ(database.resolveOperation("a", ReplacementOperation::Auto), ReplacementOperation::Auto);

    Lumara::ResolvedPathMap table;
    // Each record holds a resolved value beside the one originally asked for. Here the operation
    // was resolved to Preload earlier while Auto was asked for.
    table[1] = {0,
                1,
                "x.png",
                ReplacementOperation::Preload,
                ReplacementOperation::Auto,
                ReplacementShift::Auto,
                ReplacementShift::Auto};
    database.config.defaultOperation = ReplacementOperation::Stream;
    // Resolving again starts from the original Auto, so the new default Stream replaces the stale
    // Preload. Had it started from the resolved value, changed defaults or filters would no longer
    // reach the table.
    database.resolveOperations(table);
    database.resolveShifts(table);
    EXPECT_EQ(table[1].operation, ReplacementOperation::Stream);
    EXPECT_EQ(table[1].shift, ReplacementShift::Half);
}

TEST(ReplacementDatabaseTest, WildcardsMatchAsPythonsFnmatchcase) {
    // Several cases need the matcher to go back to its last star: in "abcabd" against "*abd" the
    // first "ab" leads to a "c", and the star must take more text before the end fits. Others show
    // that both wildcards cross a slash and that stars in a row match like one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abbc", "a*c"},
        {"ac", "a*c"},
        {"ac", "a?c"},
        {"", "*"},
        {"", ""},
        {"", "?"},
        {"a", ""},
        {"a.PNG", "*.png"},
        {"a.png", "*.png"},
        {"hud/a.dds", "hud/*"},
        {"hud/a/b.dds", "hud/*.dds"},
        {"Hud/a", "hud/*"},
        {"abcabd", "*abd"},
        {"ab", "a**b"},
        {"aXbYc", "a*b*c"},
        {"abc", "a?"},
        {"mississippi", "*ss*ss*"},
        {"x/y", "x?y"},
        {"abcd", "*?d"},
        {"", "**"},
    };
    std::ostringstream script;
    script << "import fnmatch\n";
    for (const auto& [text, pattern] : cases) {
        // A JSON string of these plain texts is also a valid Python string literal, so dump does
        // the quoting. Each call prints 1 or 0 on its own line.
        script << "print(int(fnmatch.fnmatchcase(" << json(text).dump() << ", " << json(pattern).dump()
               << ")))\n";
    }
    const fixtures::ToolRun python = fixtures::run_tool({"python3", "-c", script.str()});
    ASSERT_EQ(python.status, 0) << python.err;
    std::istringstream answers(python.out);
    // The answers are read in the order in which the script printed them, so both loops must walk
    // the same list.
    for (const auto& [text, pattern] : cases) {
        int expected = -1;
        answers >> expected;
        EXPECT_EQ(Lumara::wildcardMatch(text, pattern), expected == 1) << text << " ~ " << pattern;
    }
    // A '*' of the text is taken as the pattern's '*' itself, so the pattern's star is spent on it.
    EXPECT_FALSE(Lumara::wildcardMatch("*ba", "*a"));
}

} // namespace replacement_database_test
