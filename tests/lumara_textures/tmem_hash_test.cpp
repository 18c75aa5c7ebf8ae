// The TMEM hash against an outside oracle: the byte stream of every version rebuilt by
// tmem_hash_stream.py and hashed by xxhsum -H3, over tiles that take each path (one span and row by
// row, RGBA32's two halves, wrapping rows, odd rows' partial words, 4- and 8-bit palettes); then the
// properties packs rely on between versions.
#include "lumara/textures/tmem_hash.h"

#include "platform/process.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace tmem_hash_test {

using Lumara::TileDescriptor;
using Tmem = std::array<uint8_t, 4096>;

Tmem randomTmem(uint32_t seed) {
    std::mt19937 random(seed);
    Tmem tmem;
    for (uint8_t& byte : tmem) byte = uint8_t(random());
    return tmem;
}

TileDescriptor tile(uint8_t fmt, uint8_t siz, uint16_t line, uint16_t address, uint8_t palette = 0) {
    TileDescriptor t;
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = address;
    t.palette = palette;
    return t;
}

struct OracleCase {
    const char* what;
    const Tmem* tmem;
    TileDescriptor tile;
    uint32_t width, height, tlut;
};

// The oracle's hashes of every case in every version, in that order: one run of the stream builder
// and one of xxhsum for them all.
std::vector<uint64_t> oracleHashes(const std::vector<OracleCase>& cases,
                                   const std::filesystem::path& folder) {
    std::ofstream list(folder / "cases.txt");
    std::vector<std::string> streams;
    for (size_t i = 0; i < cases.size(); ++i) {
        const OracleCase& c = cases[i];
        const std::filesystem::path tmemPath = folder / ("tmem" + std::to_string(i) + ".bin");
        std::ofstream(tmemPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.tmem->data()), std::streamsize(c.tmem->size()));
        for (uint32_t version = 0; version <= Lumara::tmemHashCurrentVersion; ++version) {
            streams.push_back(
                (folder / ("stream" + std::to_string(i) + "_" + std::to_string(version))).string());
            list << tmemPath.string() << ' ' << streams.back() << ' ' << int(c.tile.fmt) << ' '
                 << int(c.tile.siz) << ' ' << c.tile.line << ' ' << c.tile.tmem << ' ' << int(c.tile.palette)
                 << ' ' << c.width << ' ' << c.height << ' ' << c.tlut << ' ' << version << '\n';
        }
    }
    list.close();
    std::string output;
    EXPECT_EQ(zanth::platform::run_process_captured(
                  {"python3", std::string(ZANTH_SOURCE_DIR) + "/tests/lumara_textures/tmem_hash_stream.py",
                   (folder / "cases.txt").string()},
                  output),
              0)
        << output;
    // Quiet: its progress notes go to standard error, captured with the hashes, and would break into a
    // hash line wherever standard output's buffer happens to be flushed.
    std::vector<std::string> command{"xxhsum", "-q", "-H3"};
    command.insert(command.end(), streams.begin(), streams.end());
    EXPECT_EQ(zanth::platform::run_process_captured(command, output), 0) << output;
    std::vector<uint64_t> hashes;
    for (const std::string& stream : streams) {
        const size_t at = output.find("(" + stream + ") = ");
        EXPECT_NE(at, std::string::npos) << stream << ": " << output;
        hashes.push_back(at == std::string::npos
                             ? 0
                             : std::stoull(output.substr(at + stream.size() + 5, 16), nullptr, 16));
    }
    return hashes;
}

TEST(TmemHashOracle, EveryVersionHashesTheStreamItsLayoutDescribes) {
    // A 4-bit palette texture using colours 1, 2 and 9 only, over random bytes elsewhere.
    Tmem fewColours = randomTmem(7);
    for (uint32_t i = 0; i < 2048; ++i) fewColours[i] = (i % 3 == 0) ? 0x21 : (i % 3 == 1) ? 0x19 : 0x92;
    // An 8-bit palette texture using every entry of the first group and a few of the third.
    Tmem groups = randomTmem(11);
    for (uint32_t i = 0; i < 2048; ++i) groups[i] = (i % 5 == 4) ? uint8_t(128 + i % 7) : uint8_t(i % 64);
    const Tmem noise = randomTmem(3);

    const std::vector<OracleCase> cases = {
        {"RGBA16, rows back to back", &noise, tile(0, 2, 2, 16), 8, 4, 0},
        {"RGBA16, gaps between rows", &noise, tile(0, 2, 4, 16), 8, 4, 0},
        {"RGBA32 over both halves", &noise, tile(0, 3, 2, 8), 4, 5, 0},
        {"RGBA32 rows wrapping the lower half", &noise, tile(0, 3, 4, 250), 4, 6, 0},
        {"IA8 rows wrapping TMEM", &noise, tile(3, 1, 2, 500), 12, 6, 0},
        {"I4 rows ending in 5 bytes", &noise, tile(4, 0, 2, 0), 10, 4, 0},
        {"I4 rows ending in 3 bytes", &noise, tile(4, 0, 2, 0), 6, 4, 0},
        {"CI4 with three colours of palette 19", &fewColours, tile(2, 0, 2, 0, 19), 16, 4, 0x8000},
        {"CI4 with every colour", &noise, tile(2, 0, 2, 0, 5), 16, 4, 0x8000},
        {"CI8 with a whole group", &groups, tile(2, 1, 16, 0), 100, 8, 0xC000},
        {"IA16 past 65,535 texels wide", &noise, tile(3, 2, 4, 0), 0x10008, 3, 0},
    };
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tmem_hash_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<uint64_t> expected = oracleHashes(cases, folder);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(expected.size(), cases.size() * (Lumara::tmemHashCurrentVersion + 1));
    size_t next = 0;
    for (const OracleCase& c : cases) {
        for (uint32_t version = 0; version <= Lumara::tmemHashCurrentVersion; ++version) {
            EXPECT_EQ(Lumara::hashTMEM(c.tmem->data(), c.tile, c.width, c.height, c.tlut, version),
                      expected[next++])
                << c.what << ", version " << version;
        }
    }
}

TEST(TmemHash, VersionsDifferWhereTheirLayoutsDo) {
    Tmem tmem = randomTmem(5);
    for (uint32_t i = 0; i < 64; ++i) tmem[i] = 0x12; // CI4 texels of colours 1 and 2
    const TileDescriptor ci4 = tile(2, 0, 1, 0, 3);
    const uint64_t v4 = Lumara::hashTMEM(tmem.data(), ci4, 16, 8, 0x8000, 4);
    const uint64_t v5 = Lumara::hashTMEM(tmem.data(), ci4, 16, 8, 0x8000, 5);
    Tmem unusedChanged = tmem;
    unusedChanged[2048 + 3 * 128 + 5 * 8] ^= 0xFF; // colour 5 of palette 3, which no texel uses
    EXPECT_EQ(Lumara::hashTMEM(unusedChanged.data(), ci4, 16, 8, 0x8000, 5), v5);
    EXPECT_NE(Lumara::hashTMEM(unusedChanged.data(), ci4, 16, 8, 0x8000, 4), v4);
    Tmem usedChanged = tmem;
    usedChanged[2048 + 3 * 128 + 2 * 8] ^= 0xFF; // colour 2, which texels use
    EXPECT_NE(Lumara::hashTMEM(usedChanged.data(), ci4, 16, 8, 0x8000, 5), v5);

    // Every colour used: version 5 hashes the whole palette as version 4 does.
    for (uint32_t i = 0; i < 8; ++i) tmem[i] = uint8_t(i * 2 | (i * 2 + 1) << 4);
    EXPECT_EQ(Lumara::hashTMEM(tmem.data(), ci4, 16, 8, 0x8000, 5),
              Lumara::hashTMEM(tmem.data(), ci4, 16, 8, 0x8000, 4));

    // Sizes count by their low 16 bits; palettes by their low 4.
    const TileDescriptor rgba16 = tile(0, 2, 4, 0);
    EXPECT_EQ(Lumara::hashTMEM(tmem.data(), rgba16, 0x10008, 0x20004, 0, 5),
              Lumara::hashTMEM(tmem.data(), rgba16, 8, 4, 0, 5));
    const uint64_t everyColour = Lumara::hashTMEM(tmem.data(), ci4, 16, 8, 0x8000, 5);
    EXPECT_EQ(Lumara::hashTMEM(tmem.data(), tile(2, 0, 1, 0, 19), 16, 8, 0x8000, 5), everyColour);
    // The parameters are part of the identity.
    EXPECT_NE(Lumara::hashTMEM(tmem.data(), tile(2, 0, 1, 0, 3), 16, 8, 0xC000, 5), everyColour);
    EXPECT_NE(Lumara::hashTMEM(tmem.data(), tile(4, 0, 1, 0, 3), 16, 8, 0x8000, 5), everyColour);
}

} // namespace tmem_hash_test
