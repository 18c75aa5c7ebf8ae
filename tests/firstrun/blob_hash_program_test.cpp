// The program's --blob-hash and --dump-blob, run as a child process on a fixture ROM
// with a real chunk table, with Debian's xxhsum and dd as oracle and converter.
#include "rom_fixtures.h"
#include "run_tool.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace blob_hash_program_test {

namespace fs = std::filesystem;

const std::string program = std::string(ZANTH_BINARY_DIR) + "/bin/zanth_blob_editions";
const fs::path rom_us11 = fs::path(ZANTH_BLOB_FIXTURES) / "blob-us11.z64";

class BlobHashProgram : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"xxhsum", "dd"})
            if (!fixtures::tool_exists(tool)) GTEST_SKIP() << tool << " missing (tools/setup.sh installs it)";
        // A settings folder that an earlier start left behind, so the first start's bindings
        // line stays out of the one-shot output; its graphics settings keep the original draw
        // distance, which a start does not log.
        fs::create_directories(dir / "settings");
        std::ofstream(dir / "settings" / "controls.cfg") << "preset = zanth-xbox\n";
        std::ofstream(dir / "settings" / "graphics.cfg") << "cfg_rev=3\ndraw_distance=original\n";
    }

    // An explicit game library makes every fixture edition runnable.
    fixtures::ToolRun blob_hash(const fs::path& rom, const fs::path& dump = {}) {
        std::vector<std::string> args{program,      "--config",  (dir / "settings").string(),
                                      "--game-lib", "unused.so", "--blob-hash",
                                      rom.string()};
        if (!dump.empty()) args.insert(args.end(), {"--dump-blob", dump.string()});
        // The answer follows the start line every start prints once it has read its settings.
        fixtures::ToolRun run = fixtures::run_tool(args);
        if (run.out.starts_with("[zanth] start: ")) run.out.erase(0, run.out.find('\n') + 1);
        return run;
    }

    zanth::test::TempFolder dir;
};

TEST_F(BlobHashProgram, PrintsTheDigestOfTheDumpedImageForEveryByteOrder) {
    const fs::path v64 = dir / "blob.v64";
    ASSERT_EQ(fixtures::run_tool(
                  {"dd", "if=" + rom_us11.string(), "of=" + v64.string(), "conv=swab", "status=none"})
                  .status,
              0);
    for (const fs::path& rom : {rom_us11, v64}) {
        SCOPED_TRACE(rom.filename().string());
        const fs::path dump = dir / "image.bin";
        const auto run = blob_hash(rom, dump);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto sum = fixtures::run_tool({"xxhsum", "-H3", dump.string()});
        const size_t equals = sum.out.rfind("= ");
        ASSERT_NE(equals, std::string::npos) << sum.out;
        EXPECT_EQ(run.out, sum.out.substr(equals + 2, 16) + " blob-us-1.1 us11\n");
        EXPECT_EQ(fs::file_size(dump), 0x13B10u + 0xDF9A0u);
        EXPECT_EQ(blob_hash(rom).out, run.out) << "the digest alone prints the same line";
    }
}

TEST_F(BlobHashProgram, ADamagedChunkOrAnUnknownRomEndsWithThree) {
    std::vector<uint8_t> rom = fixtures::read_file(rom_us11);
    const size_t table = 0x13B14;
    const size_t chunk = table + (size_t(rom[table + 4]) << 24 | size_t(rom[table + 5]) << 16 |
                                  size_t(rom[table + 6]) << 8 | rom[table + 7]);
    rom[chunk + 3] = 7; // method byte of chunk 0
    const fs::path damaged = dir / "damaged.z64";
    fixtures::write_file(damaged, rom);
    const auto run = blob_hash(damaged);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "");
    // The damage changes the ROM's digest, so the report names no edition and is printed.
    EXPECT_EQ(run.err.rfind("[zanth] --blob-hash: \"damaged.z64\" looks like Orlavel", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("not a dump this app knows"), std::string::npos) << run.err;

    const fs::path other = dir / "other.z64";
    fixtures::write_file(other, std::vector<uint8_t>(0x1000, 0x11));
    const auto unknown = blob_hash(other);
    EXPECT_EQ(unknown.status, 3);
    EXPECT_EQ(unknown.err.rfind("[zanth] --blob-hash: ", 0), 0u) << unknown.err;
    EXPECT_EQ(unknown.out, "");
}

} // namespace blob_hash_program_test
