// Microcode identification against the fixture's segment files and signature files (digests by
// xxhsum): the larger match, the shared build, the failure messages with the name diagnostics, lazy
// and shared tables, probe records, and the generator of signature databases.
#include "lumara/dl/gbi_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace lumara_test {
// These tests copy a text and a data segment into a small RDRAM image, ask a GBIManager which
// build the pair is, and check the table it returns together with what it printed. Most of them go
// through identify, which places both segments and captures standard error, because the wording of
// a failure is checked exactly. A manager keeps its tables from call to call, and the tests on
// sharing rely on that within one test. The last test needs no segments and checks the signature
// databases and build descriptions themselves.
Lumara::GBIDatabase gbi_fixture_signatures();
Lumara::GBIDatabase gbi_fixture_probe();
} // namespace lumara_test

namespace gbi_identification_test {

using Lumara::GBI;
using Lumara::GBIManager;

// Built on the first call and kept for the whole run, so the tests share one copy and the
// reference stays valid.
const Lumara::GBIDatabase& fixtureDatabase() {
    static const Lumara::GBIDatabase database = lumara_test::gbi_fixture_signatures();
    return database;
}

// A file that cannot be opened gives an empty vector, not an error; place turns that into a test
// failure. Binary mode matters because the digests cover the exact bytes.
std::vector<uint8_t> readSegment(const std::string& name) {
    std::ifstream in(std::string(GBI_FIXTURE_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Text has 0x2000 bytes before it meets the data, and data has 0x1000 before the end of RDRAM.
// identify writes the data second, so a longer text would lose its tail.
constexpr uint32_t TextAddress = 0x1000;
constexpr uint32_t DataAddress = 0x3000;
constexpr uint32_t RDRAMSize = 0x4000;

class GBIIdentification : public testing::Test {
protected:
    // Copies a segment in without clearing what an earlier call left beyond its end. A failed
    // ASSERT returns from this function only, so the calling test still runs on.
    void place(uint32_t address, const std::string& segment) {
        const std::vector<uint8_t> bytes = readSegment(segment);
        ASSERT_FALSE(bytes.empty()) << segment;
        // Must come before the copy, which has no bound of its own.
        ASSERT_LE(address + bytes.size(), rdram.size());
        std::copy(bytes.begin(), bytes.end(), rdram.begin() + address);
    }

    // Identifies the pair; returns the table and what went to standard error.
    GBI* identify(const std::string& text, const std::string& data, std::string& errors) {
        place(TextAddress, text);
        place(DataAddress, data);
        testing::internal::CaptureStderr();
        GBI* gbi = manager.identifyGBI({rdram.data(), RDRAMSize}, TextAddress, DataAddress);
        errors = testing::internal::GetCapturedStderr();
        return gbi;
    }

    std::vector<uint8_t> rdram = std::vector<uint8_t>(RDRAMSize);
    // googletest constructs the fixture anew for each test, so every test starts with its own
    // manager.
    GBIManager manager{fixtureDatabase()};
};

constexpr const char* notFound =
    "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n";

// The text and the data must agree on a build. poslight_data shows this: with poslight_text it
// gives the POSLIGHT build, with f3dex2_text the plain 2.08 one.
TEST_F(GBIIdentification, PicksTheLargestMatchAndTheLastSharedBuild) {
    struct Case {
        const char* text;
        const char* data;
        const char* build; // null: identification fails
        uint32_t type;
        const char* errors;
    };
    // Must outlive cases, which keeps only the pointer from c_str().
    const std::string notShared =
        "Unable to find a GBI that is shared between the text and data segment. Is the GBI database "
        "configured incorrectly?\n";
    const std::vector<Case> cases = {
        // The text also matches a 0x1390-byte signature of a build the data does not name.
        {"f3dex_text", "f3dex_data", "F3DEX 1.21", Lumara::GBIType::F3DEX, ""},
        {"f3dex2_text", "f3dex2_data", "F3DEX2.fifo 2.08", Lumara::GBIType::F3DEX2, ""},
        {"poslight_text", "poslight_data", "F3DEX2.fifo 2.08 (POSLIGHT)", Lumara::GBIType::F3DEX2, ""},
        {"f3dex2_text", "poslight_data", "F3DEX2.fifo 2.08", Lumara::GBIType::F3DEX2, ""},
        {"unshared_text", "unshared_data", nullptr, 0, notShared.c_str()},
        {"f3dex2_text", "nameless_data", nullptr, 0, notFound},
        {"nameless_data", "f3dex2_data", nullptr, 0, notFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " + " + c.data);
        std::string errors;
        // Cleared before each case, so that a failing one is seen to leave it null and not to show
        // the build of the case before.
        manager.identified = nullptr;
        GBI* gbi = identify(c.text, c.data, errors);
        EXPECT_EQ(errors, c.errors);
        if (c.build == nullptr) {
            EXPECT_EQ(gbi, nullptr);
            EXPECT_EQ(manager.identified, nullptr);
            continue;
        }
        ASSERT_NE(gbi, nullptr);
        ASSERT_NE(manager.identified, nullptr);
        EXPECT_STREQ(manager.identified->name, c.build);
        EXPECT_EQ(gbi->type, c.type);
        // The table returned is the manager's own entry, indexed by type, not a copy.
        EXPECT_EQ(gbi, &manager.gbis[c.type]);
    }
}

// The text segment is one that other tests identify, so the failure comes from the data. How much
// follows the name differs: the first segment yields a text size and a data size, the second a
// text size only, the third neither.
TEST_F(GBIIdentification, DataNotFoundPrintsTheNameTheDataGivesItself) {
    struct Case {
        const char* data;
        // Owns its text, since the expected messages are concatenated from temporaries that a
        // plain pointer would outlive.
        std::string errors;
    };
    const std::vector<Case> cases = {
        {"f3dex2_named_data", std::string(notFound) +
                                  "Detected name in data: RSP Gfx ucode F3DEX.fifo 2.08  Fixture\n"
                                  "Detected text size is 0x1390\n"
                                  "Estimated data size is 0x420\n"},
        {"s2dex2_named_data", std::string(notFound) +
                                  "Detected name in data: RSP Gfx ucode S2DEX  fifo 2.08  Fixture\n"
                                  "Detected text size is 0x18C0\n"},
        {"old_named_data", std::string(notFound) + "Detected name in data: RSP Gfx ucode F3DEX 1.23 Fixture\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        std::string errors;
        EXPECT_EQ(identify("f3dex2_text", c.data, errors), nullptr);
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(GBIIdentification, BuildsOfOneFamilyShareATableFilledOnceAndRefreshTheFlags) {
    std::string errors;
    GBI* first = identify("f3dex2_text", "f3dex2_data", errors);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pointLighting, 0);
    ASSERT_NE(first->handlers[0xDF], nullptr); // the family's ENDDL
    // A marker planted by the test. Filling the table a second time is expected to wipe it, which
    // the check on this slot below would show.
    first->handlers[0x42] = [](Lumara::State*, Lumara::DisplayList**) {};

    GBI* second = identify("poslight_text", "poslight_data", errors);
    EXPECT_EQ(second, first);
    // Since second and first are the same table, identifying another build changes the flags seen
    // through pointers obtained earlier.
    EXPECT_EQ(second->pointLighting, 1);
    EXPECT_NE(second->handlers[0x42], nullptr) << "the table was filled again";

    // Going back to the plain build must clear the flag again, so flags are set from the build
    // each time and do not accumulate.
    EXPECT_EQ(identify("f3dex2_text", "f3dex2_data", errors), first);
    EXPECT_EQ(first->pointLighting, 0);
}

// Such a build counts as identified: nothing is printed and a table is returned, unlike the null
// of an unknown one.
TEST_F(GBIIdentification, KnownMicrocodeWithoutInterpretationGetsOnlyTheRDPCommands) {
    std::string errors;
    GBI* gbi = identify("type0_text", "type0_data", errors);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(gbi, &manager.gbis[Lumara::GBIType::None]);
    EXPECT_EQ(gbi->type, Lumara::GBIType::None);
    EXPECT_STREQ(manager.identified->name, "F3DTEX/A 1.23");
    // Covers 0x01 to 0xE3, stopping just short of TEXRECT at 0xE4. Opcode 0x00 is not checked.
    for (uint32_t opcode = 0x01; opcode < 0xE4; opcode++) {
        EXPECT_EQ(gbi->handlers[opcode], nullptr) << opcode;
    }
    EXPECT_NE(gbi->handlers[0xE9], nullptr); // FULLSYNC
    EXPECT_TRUE(gbi->constants.empty());
}

TEST_F(GBIIdentification, RawRDPTableStaysApartFromTheFamilies) {
    GBI* raw = manager.getRDPGBI();
    ASSERT_EQ(raw, &manager.gbis[Lumara::GBIType::RDP]);
    EXPECT_EQ(raw->type, Lumara::GBIType::RDP);
    // auto without a reference takes a snapshot, so the comparison at the end can notice a later
    // identification writing into this table.
    const auto handlers = raw->handlers;
    // Raw commands use the low six bits of the opcode: 0xE9 & 0x3F is 0x29.
    EXPECT_NE(handlers[0x29], nullptr); // FULLSYNC in raw form
    EXPECT_NE(handlers[0x0F], nullptr); // the edge triangle
    std::string errors;
    ASSERT_NE(identify("f3dex_text", "f3dex_data", errors), nullptr);
    ASSERT_NE(identify("type0_text", "type0_data", errors), nullptr);
    EXPECT_EQ(raw->handlers, handlers);
    EXPECT_EQ(manager.getRDPGBI(), raw);
}

TEST_F(GBIIdentification, SegmentsRunningPastRDRAMDoNotMatch) {
    // The text's digest is known, but only 0x800 of its 0x1390 bytes lie inside RDRAM.
    place(TextAddress, "f3dex2_text");
    place(DataAddress, "f3dex2_data");
    testing::internal::CaptureStderr();
    // The text would end at 0x2390 but the span stops at 0x1800. The buffer behind it still holds
    // both whole segments, so code that ignored the span's size would find a match instead of
    // failing.
    EXPECT_EQ(manager.identifyGBI({rdram.data(), TextAddress + 0x800}, TextAddress, DataAddress), nullptr);
    // The text starts far beyond the 0x4000 bytes of RDRAM; in the next call the data starts at
    // 0x3FF8, with 8 bytes left.
    EXPECT_EQ(manager.identifyGBI({rdram.data(), RDRAMSize}, 0xFFFFF8, DataAddress), nullptr);
    EXPECT_EQ(manager.identifyGBI({rdram.data(), RDRAMSize}, TextAddress, RDRAMSize - 8), nullptr);
    // One capture spans the three calls, so each must print the plain message once, with no name
    // lines.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(notFound) + notFound + notFound);
}

TEST_F(GBIIdentification, ProbeRecordPrintsTheRunningDigest) {
    const Lumara::GBIDatabase probe = lumara_test::gbi_fixture_probe();
    GBIManager probing(probe);
    uint64_t digest = 0;
    // Takes the expected digest from the signature that is not the probe record, so no digest is
    // written into the test.
    for (const Lumara::GBISignature& signature : probe.text) {
        if (signature.hash != Lumara::GBISignature::ProbeHash) digest = signature.hash;
    }
    place(TextAddress, "f3dex2_text");
    place(DataAddress, "f3dex2_data");
    // The probe line goes to standard output, unlike the failure messages.
    testing::internal::CaptureStdout();
    GBI* gbi = probing.identifyGBI({rdram.data(), RDRAMSize}, TextAddress, DataAddress);
    const std::string printed = testing::internal::GetCapturedStdout();
    // A probe record does not stop the pair from being identified.
    EXPECT_NE(gbi, nullptr);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "HASH: 0x%016llXULL SIZE: 0x1390\n",
                  static_cast<unsigned long long>(digest));
    EXPECT_EQ(printed, expected);
}

TEST(GBIDatabase, KnowsEveryBuildOfTheSignatureFiles) {
    EXPECT_TRUE(Lumara::GBIDatabase::builtIn().unknownNames.empty());
    EXPECT_TRUE(fixtureDatabase().unknownNames.empty());
    for (const auto* segment : {&fixtureDatabase().text, &fixtureDatabase().data}) {
        // Both lists must be in ascending order of size, equal sizes allowed. Starting at 1 lets
        // an empty list pass.
        for (size_t i = 1; i < segment->size(); i++) {
            EXPECT_LE((*segment)[i - 1].size, (*segment)[i].size);
        }
    }
    std::map<uint32_t, uint32_t> perType;
    for (const Lumara::GBIDescription& description : Lumara::gbiDescriptions()) {
        perType[description.type]++;
        // Comparing addresses also proves the names unique: of two descriptions with one name, the
        // lookup could return only one.
        EXPECT_EQ(Lumara::findGBIDescription(description.name), &description);
    }
    // Build counts by type, 110 in all. The whole map is compared, so a build of a type not listed
    // here, such as 1, fails too.
    const std::map<uint32_t, uint32_t> expected = {{0, 17}, {2, 14}, {3, 1}, {4, 1},  {5, 1}, {6, 30},
                                                   {7, 29}, {8, 3},  {9, 4}, {10, 8}, {11, 2}};
    EXPECT_EQ(perType, expected);
    EXPECT_EQ(Lumara::findGBIDescription("F3DEX2.NoN.fifo 2.08H")->hBuild, 1);
    EXPECT_EQ(Lumara::findGBIDescription("F3DEX2.NoN.fifo 2.08H")->noN, 1);
    EXPECT_EQ(Lumara::findGBIDescription("F3DZEX2.NoN.fifo 2.08J")->pointLighting, 1);
    EXPECT_EQ(Lumara::findGBIDescription("F3DLP 1.23.Rej")->lx, 1);
    EXPECT_EQ(Lumara::findGBIDescription("F3DLP 1.23.Rej")->rej, 1);
    EXPECT_EQ(Lumara::findGBIDescription("No such build"), nullptr);
}

} // namespace gbi_identification_test
