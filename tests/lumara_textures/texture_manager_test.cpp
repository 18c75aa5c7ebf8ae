// The texture manager's requests to the cache (each hash once until evicted), its raw-TMEM hash
// against xxhsum, and the dump files it writes against texture_dump_oracle.py and cmp.
#include "lumara/textures/texture_dump.h"
#include "lumara/textures/texture_manager.h"
#include "lumara/textures/tmem_hash.h"

#include "../support/xxhsum_oracle.h"
#include "platform/process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace texture_manager_test {

using Lumara::LoadOperation;
using Lumara::TextureManager;
using Lumara::TextureSource;
using Lumara::TileDescriptor;
namespace fs = std::filesystem;

// Runs TextureManager against a queue that records upload requests instead of performing them. A
// Fixture supplies random TMEM and guest memory, and its source() hands the manager pointers to
// them along with the recorded loads and the dump folder. Request tests read the recorded calls
// back, while dump tests list the files written and compare them with what outside programs
// produce. All scratch files live under one folder for the process.
struct Request {
    uint64_t hash;
    uint64_t frame;
    size_t byteCount;
    uint32_t width, height, tlut;
    bool decode;
};

class RecordingQueue : public Lumara::TextureUploadQueue {
public:
    // The bytes pointer is only tested for null and never kept, so a recorded request stays valid
    // after the fixture is gone. A null pointer is recorded as 0 bytes whatever count came with
    // it, which is how a request without data shows.
    void queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, size_t byteCount,
                            uint32_t width, uint32_t height, uint32_t tlut, const TileDescriptor&,
                            bool decodeTMEM) override {
        requests.push_back({hash, creationFrame, bytes == nullptr ? 0 : byteCount, width, height, tlut,
                            decodeTMEM});
    }
    std::vector<Request> requests;
};

TileDescriptor tile(uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette = 0) {
    TileDescriptor t;
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = tmem;
    t.palette = palette;
    return t;
}

// The process id keeps test processes running at the same time out of each other's folders.
fs::path scratchRoot() {
    return fs::temp_directory_path() / ("texture_manager_" + std::to_string(getpid()));
}

// The scratch folders go when the suite ends.
class ScratchCleanup : public ::testing::Environment {
public:
    void TearDown() override { fs::remove_all(scratchRoot()); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. Initialising a
// namespace-scope constant registers it before the tests start.
const ::testing::Environment* const scratchCleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

// Emptied first, so files left by an earlier run that had the same process id cannot be counted as
// new output.
fs::path freshFolder(const std::string& name) {
    const fs::path folder = scratchRoot() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A folder that does not exist gives an empty set; without the check directory_iterator would
// throw. Returning a set makes comparisons independent of the order in which the file system lists
// entries.
std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// TMEM, guest memory and the recorded loads of one frame, with random contents.
struct Fixture {
    std::array<uint8_t, 4096> tmem{};
    std::vector<uint8_t> rdram = std::vector<uint8_t>(0x20000);
    std::array<LoadOperation, 512> loads{};
    fs::path dumpFolder;

    // The same seed gives the same contents, so a failure can be repeated. The loads stay zeroed
    // until a test records some.
    explicit Fixture(uint32_t seed = 1) {
        std::mt19937 random(seed);
        for (uint8_t& byte : tmem) byte = uint8_t(random());
        for (uint8_t& byte : rdram) byte = uint8_t(random());
    }
    // The result points into this fixture, which must outlive it. The folder is passed by address
    // too, so each call reflects the current dumpFolder, and an empty path means no dumping.
    TextureSource source() const {
        TextureSource s;
        s.tmem = tmem.data();
        s.rdram = rdram.data();
        s.rdramSize = uint32_t(rdram.size());
        s.loadsByTMEMAddress = loads.data();
        s.dumpFolder = &dumpFolder;
        return s;
    }
};

TEST(TextureManager, RequestsEachHashOnceUntilItIsEvicted) {
    Fixture f;
    TextureManager manager;
    RecordingQueue cache;
    const TileDescriptor t = tile(0, 2, 4, 0);

    const uint64_t first = manager.uploadTile(f.source(), t, cache, 7, 16, 8, 0);
    EXPECT_EQ(manager.uploadTile(f.source(), t, cache, 8, 16, 8, 0), first);
    ASSERT_EQ(cache.requests.size(), 1u);
    // Uploads are identified by version 5 of the TMEM hash, with the tile, size and palette mode
    // included.
    EXPECT_EQ(first, Lumara::hashTMEM(f.tmem.data(), t, 16, 8, 0, 5));
    const Request& r = cache.requests[0];
    EXPECT_EQ(r.hash, first);
    EXPECT_EQ(r.frame, 7u);
    EXPECT_EQ(r.byteCount, 4096u);
    EXPECT_EQ(r.width, 16u);
    EXPECT_TRUE(r.decode);

    // After this the manager no longer counts the hash as requested, so the same tile at frame 9
    // must produce a second request.
    manager.removeHashes({first, 0x1234}); // a hash never requested is ignored
    manager.uploadTile(f.source(), t, cache, 9, 16, 8, 0);
    ASSERT_EQ(cache.requests.size(), 2u);
    EXPECT_EQ(cache.requests[1].frame, 9u);

    // A replacement hash is requested without bytes, also once.
    manager.useReplacementHash(cache, 10, 32, 32, 0xABCDEF);
    manager.useReplacementHash(cache, 11, 32, 32, 0xABCDEF);
    ASSERT_EQ(cache.requests.size(), 3u);
    EXPECT_EQ(cache.requests[2].hash, 0xABCDEFu);
    EXPECT_EQ(cache.requests[2].byteCount, 0u);
    EXPECT_FALSE(cache.requests[2].decode);
}

TEST(TextureManager, RawBytesHashWithTheirOffsetAndCountAsXxhsumSees) {
    // Bytes 2048 to 2175 and 2432 to 2559 are made identical, so only the offset can make the two
    // hashes differ.
    Fixture f;
    // The same 128-byte palette at two places of TMEM.
    for (uint32_t i = 0; i < 128; i++) f.tmem[2048 + i] = f.tmem[2048 + 384 + i] = uint8_t(i * 7);
    TextureManager manager;
    RecordingQueue cache;
    const uint64_t a = manager.uploadTMEMBytes(f.source(), tile(2, 0, 2, 0), cache, 1, 2048, 128, 0, 0, 0x8000);
    const uint64_t b =
        manager.uploadTMEMBytes(f.source(), tile(2, 0, 2, 0), cache, 1, 2048 + 384, 128, 0, 0, 0x8000);
    EXPECT_NE(a, b);
    ASSERT_EQ(cache.requests.size(), 2u);
    // Raw requests carry all of TMEM undecoded and no palette mode.
    EXPECT_EQ(cache.requests[0].byteCount, 4096u);
    EXPECT_FALSE(cache.requests[0].decode);
    EXPECT_EQ(cache.requests[0].tlut, 0u);

    // The bytes, then the offset and the count as little-endian 16-bit numbers.
    const fs::path folder = freshFolder("raw_hash");
    std::vector<char> stream(f.tmem.begin() + 2048 + 384, f.tmem.begin() + 2048 + 384 + 128);
    // 2432 is 0x0980, which goes into the stream as 0x80, 0x09; the count 128 follows as 0x80,
    // 0x00. With the 128 palette bytes the file is 132 bytes long.
    const uint16_t offset = 2048 + 384;
    for (const uint16_t value : {offset, uint16_t(128)}) {
        stream.push_back(char(value & 0xFF));
        stream.push_back(char(value >> 8));
    }
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xxhsum reads it.
    std::ofstream(folder / "stream.bin", std::ios::binary).write(stream.data(), std::streamsize(stream.size()));
    EXPECT_EQ(b, zanth_test::xxhsumOfFile(folder / "stream.bin"));
}

TEST(TextureManager, RawBytesAreDumpedOnlyForSizesTMEMCanHold) {
    Fixture f;
    f.dumpFolder = freshFolder("raw_sizes");
    struct Case {
        uint32_t width, height;
        bool dumped;
    };
    // Each side must be from 1 to 4096: both ends of that range are dumped, while 0 and 4097 are
    // not, and one side out of range is enough to refuse.
    const Case cases[] = {{0, 0, false}, {4097, 8, false}, {8, 4097, false}, {1, 1, true}, {4096, 4096, true}};
    uint16_t offset = 0;
    for (const Case& c : cases) {
        TextureManager manager;
        RecordingQueue cache;
        // Each case reads from the next offset, so each has its own hash and file name in the
        // shared folder. An earlier case's file therefore cannot satisfy or spoil a later check.
        const uint64_t hash =
            manager.uploadTMEMBytes(f.source(), tile(0, 2, 4, 0), cache, 1, offset++, 64, c.width, c.height, 0);
        // The size limit applies to the dump alone; the upload is requested in every case.
        EXPECT_EQ(cache.requests.size(), 1u) << c.width << "x" << c.height;
        EXPECT_EQ(fs::exists(f.dumpFolder / (Lumara::textureDumpBaseName(hash) + ".tile.json")), c.dumped)
            << c.width << "x" << c.height;
    }
}

// The 8-bit fields become JSON numbers, not characters, so the oracle can use them as they are.
nlohmann::json tileJSON(const TileDescriptor& t) {
    return {{"fmt", t.fmt},       {"siz", t.siz},       {"line", t.line},     {"tmem", t.tmem},
            {"palette", t.palette}, {"cms", t.cms},     {"cmt", t.cmt},       {"masks", t.masks},
            {"maskt", t.maskt},   {"shifts", t.shifts}, {"shiftt", t.shiftt}, {"uls", t.uls},
            {"ult", t.ult},       {"lrs", t.lrs},       {"lrt", t.lrt}};
}

nlohmann::json loadJSON(const LoadOperation& l) {
    return {{"type", l.type},
            {"texture",
             {{"address", l.texture.address}, {"fmt", l.texture.fmt}, {"siz", l.texture.siz},
              {"width", l.texture.width}}},
            {"tile", tileJSON(l.tile)}};
}

LoadOperation load(uint32_t type, uint32_t address, uint8_t siz, uint16_t width, uint16_t uls, uint16_t ult,
                   uint16_t lrs, uint16_t lrt, uint16_t tmem) {
    LoadOperation l;
    l.type = type;
    l.texture = {address, 0, siz, width};
    l.tile = tile(0, siz, 4, tmem);
    l.tile.uls = uls;
    l.tile.ult = ult;
    l.tile.lrs = lrs;
    l.tile.lrt = lrt;
    l.tile.cms = 2;
    l.tile.masks = 5;
    return l;
}

// A paletteWord of 0 means that the case records no palette load; suffixes lists exactly the files
// the dump must leave, no more and no fewer.
struct DumpCase {
    const char* what;
    TileDescriptor tile;
    uint16_t width, height;
    uint32_t tlut;
    LoadOperation texture; // recorded at the tile's TMEM word
    LoadOperation palette; // recorded at the tile's palette word
    uint32_t paletteWord;
    std::set<std::string> suffixes;
};

const std::set<std::string> allSix = {".tmem",
                                      ".rice.rdram",
                                      ".rice.json",
                                      ".rice.palette.rdram",
                                      ".rice.palette.json",
                                      ".tile.json"};
const std::set<std::string> noPalette = {".tmem", ".rice.rdram", ".rice.json", ".tile.json"};

TEST(TextureDump, FilesMatchTheOracleByteForByte) {
    // Palette 3 of a 4-bit texture has its load at word 256 + 3 * 16 = 304, the paletteWord of the
    // first case.
    TileDescriptor ci4 = tile(2, 0, 2, 16, 3);
    ci4.uls = 4;
    ci4.lrt = 60;
    TileDescriptor ci8 = tile(2, 1, 4, 0);
    TileDescriptor rgba16 = tile(0, 2, 8, 64);
    rgba16.cms = 1;
    TileDescriptor ia8 = tile(3, 1, 4, 100);
    const DumpCase cases[] = {
        {"CI4 with palette 3: its palette load is the one at word 304", ci4, 16, 16, 0x8000,
         load(0, 0x1000, 2, 64, 8, 12, 124, 72, 16), load(2, 0x8000, 2, 16, 0, 0, 60, 0, 304), 304, allSix},
        {"CI8, IA16 palette at word 256, a block load", ci8, 32, 8, 0xC000,
         load(1, 0x2400, 1, 320, 0, 0, 255, 0x400, 0), load(2, 0x9000, 2, 256, 0, 0, 1020, 0, 256), 256, allSix},
        {"RGBA16 without a palette", rgba16, 32, 32, 0, load(0, 0x4000, 2, 32, 0, 0, 124, 124, 64), {}, 0,
         noPalette},
        {"a source past the end of guest memory is cut", ia8, 64, 64, 0, load(0, 0x1FF00, 1, 64, 0, 0, 252, 252, 100),
         {}, 0, noPalette},
        {"a source outside guest memory is not dumped", ia8, 8, 8, 0, load(0, 0x40000, 1, 8, 0, 0, 28, 28, 100), {},
         0, {".tmem", ".tile.json"}},
    };
    // Every case dumps into its own folder beside its guest memory; one run of the oracle writes what
    // each folder should hold into the case's oracle folder.
    const fs::path root = freshFolder("dumps");
    nlohmann::json oracleCases = nlohmann::json::array();
    std::vector<fs::path> folders;
    std::vector<std::set<std::string>> expected;
    uint64_t hash = 0x0123456789ABCDEFull;
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The low 32 bits of the hash serve as the seed. The hash grows by 0x1111 per case, so
        // every case gets different memory contents.
        Fixture f{uint32_t(hash)};
        const fs::path caseFolder = root / std::to_string(folders.size());
        f.dumpFolder = caseFolder / "dump";
        fs::create_directories(f.dumpFolder);
        f.loads[c.tile.tmem] = c.texture;
        if (c.paletteWord != 0) {
            // Decoys at the other palette words, so that a wrong word shows.
            for (uint32_t w = 256; w < 512; w += 16) f.loads[w] = load(2, 0x100 * w, 2, 16, 0, 0, 60, 0, uint16_t(w));
            f.loads[c.paletteWord] = c.palette;
        }
        // Tiles whose case has no palette use palette number 0, which still maps to word 256.
        EXPECT_EQ(Lumara::paletteLoadWord(c.tile), c.paletteWord == 0 ? 256 : c.paletteWord);
        TextureManager manager;
        manager.dumpTexture(hash, f.source(), c.tile, c.width, c.height, c.tlut);

        const std::string base = Lumara::textureDumpBaseName(hash);
        std::set<std::string> names;
        for (const std::string& suffix : c.suffixes) names.insert(base + suffix);
        EXPECT_EQ(filesIn(f.dumpFolder), names);
        folders.push_back(caseFolder);
        expected.push_back(names);

        // This copy of TMEM is also the expected content of the .tmem dump, which the oracle does
        // not produce.
        std::ofstream(caseFolder / "tmem.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(f.tmem.data()), std::streamsize(f.tmem.size()));
        std::ofstream(caseFolder / "rdram.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(f.rdram.data()), std::streamsize(f.rdram.size()));
        oracleCases.push_back({{"rdram", (caseFolder / "rdram.bin").string()},
                               {"out", (caseFolder / "oracle").string()},
                               {"hash", hash},
                               {"tile", tileJSON(c.tile)},
                               {"width", c.width},
                               {"height", c.height},
                               {"tlut", c.tlut},
                               {"load", loadJSON(c.texture)},
                               {"palette", loadJSON(c.palette)}});
        hash += 0x1111;
    }
    // Closed at the end of the statement, so the script started next sees the complete list.
    std::ofstream(root / "cases.json") << oracleCases.dump();
    std::string output;
    // Stops the test on failure, since every comparison below needs the oracle's output.
    ASSERT_EQ(zanth::platform::run_process_captured(
                  {"python3", std::string(ZANTH_SOURCE_DIR) + "/tests/lumara_textures/texture_dump_oracle.py",
                   (root / "cases.json").string()},
                  output),
              0)
        << output;
    for (size_t i = 0; i < folders.size(); i++) {
        SCOPED_TRACE(cases[i].what);
        // The added one is the .tmem file: a case with all six files expects five from the oracle,
        // and the case outside guest memory expects one.
        EXPECT_EQ(filesIn(folders[i] / "oracle").size() + 1, expected[i].size());
        for (const std::string& name : filesIn(folders[i] / "dump")) {
            const fs::path want = name.ends_with(".tmem") ? folders[i] / "tmem.bin" : folders[i] / "oracle" / name;
            // cmp also fails when the wanted file is missing, so a dumped name that the oracle did
            // not write is reported here.
            EXPECT_EQ(zanth::platform::run_process_captured(
                          {"cmp", (folders[i] / "dump" / name).string(), want.string()}, output),
                      0)
                << name << ": " << output;
        }
    }
}

TEST(TextureDump, EachTextureOncePerDumpingPeriod) {
    Fixture f;
    f.dumpFolder = freshFolder("period");
    f.loads[0] = load(0, 0x1000, 2, 16, 0, 0, 60, 60, 0);
    TextureManager manager;
    RecordingQueue cache;
    const TileDescriptor t = tile(0, 2, 4, 0);
    const uint64_t hash = manager.uploadTile(f.source(), t, cache, 1, 16, 16, 0);
    // With palette mode 0 there are no palette files, which leaves the TMEM, the source bytes with
    // their description, and the tile description.
    EXPECT_EQ(filesIn(f.dumpFolder).size(), 4u);

    // The files are deleted while the manager still remembers the hash, so a second dump would be
    // visible as a file reappearing.
    fs::remove_all(f.dumpFolder);
    fs::create_directories(f.dumpFolder);
    manager.uploadTile(f.source(), t, cache, 2, 16, 16, 0);
    EXPECT_TRUE(filesIn(f.dumpFolder).empty());

    // A new period (a new folder) dumps it again.
    f.dumpFolder = freshFolder("period2");
    // Forgets which textures were dumped but not which were requested: the files are written again
    // while the request count below stays at 1.
    manager.startDumping();
    manager.uploadTile(f.source(), t, cache, 3, 16, 16, 0);
    EXPECT_TRUE(fs::exists(f.dumpFolder / (Lumara::textureDumpBaseName(hash) + ".tmem")));
    EXPECT_EQ(cache.requests.size(), 1u);

    // A folder that cannot be written loses the files and nothing else.
    f.dumpFolder = freshFolder("period3") / "missing";
    manager.startDumping();
    EXPECT_EQ(manager.uploadTile(f.source(), t, cache, 4, 16, 16, 0), hash);
    EXPECT_TRUE(filesIn(f.dumpFolder).empty());

    // Dumping off: nothing is written.
    f.dumpFolder.clear();
    manager.startDumping();
    manager.uploadTile(f.source(), t, cache, 5, 16, 16, 0);
    // With no folder set, the hash is not even noted as dumped.
    EXPECT_TRUE(manager.dumpedHashes.empty());
}

TEST(TextureDump, BaseNameIsTheHashInSixteenDigitsAndTheVersion) {
    // The digits are lower case and padded on the left, so 0xAB gets fourteen zeros.
    EXPECT_EQ(Lumara::textureDumpBaseName(0xAB), "00000000000000ab.v5");
    EXPECT_EQ(Lumara::textureDumpBaseName(0xFEDCBA9876543210ull), "fedcba9876543210.v5");
}

} // namespace texture_manager_test
