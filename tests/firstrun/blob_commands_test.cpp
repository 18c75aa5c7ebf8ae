// "--blob-hash" and "--dump-blob" as main runs them: printed lines and exit statuses.
#include "firstrun/blob_commands.h"
#include "test_rom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace blob_commands_test {

using namespace firstrun_test;

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the command with in-memory streams in place of the console. An empty dump path asks for the
// digest alone; the fixed text is the reason reported when edition is null.
Outcome run(const zanth::VersionInfo* edition, const std::filesystem::path& rom,
            const std::filesystem::path& dump = {}) {
    std::ostringstream out, err;
    int status =
        zanth::firstrun::blob_hash_command(edition, "not a dump of a known edition", rom, dump, out, err);
    return {status, out.str(), err.str()};
}

// The digest that xxhsum prints for a file ("XXH3 (name) = digest").
std::string xxhsum_h3(const std::filesystem::path& file) {
    std::string command = "xxhsum -H3 '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char line[512] = {};
    std::string text = fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    // Searching from the end skips any "= " inside the file name. The digest is the 16 hex digits
    // that follow the last one.
    size_t equals = text.rfind("= ");
    return equals == std::string::npos ? "" : text.substr(equals + 2, 16);
}

TEST(BlobHashCommand, PrintsTheDigestThatXxhsumComputesForTheDump) {
    if (std::system("xxhsum --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xxhsum missing";
    // The size is 131064, eight bytes short of two 64 KiB blocks, so the image does not end on a
    // block boundary.
    zanth::VersionInfo edition = test_edition(2 * 65536 - 8);
    TestRom rom = make_test_rom(edition, 2);
    zanth::test::TempFolder dir;
    for (unsigned mask : {0u, 1u, 3u}) {
        SCOPED_TRACE(mask);
        std::filesystem::path file = dir.path() / ("game" + std::to_string(mask)),
                              dump = dir.path() / "blob.bin";
        write_bytes(file, reorder(rom.image, mask));
        Outcome o = run(&edition, file, dump);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        // The expected digest comes from the dumped file, which ties the printed line to the bytes
        // actually written.
        std::string digest = xxhsum_h3(dump);
        // An xxhsum failure yields an empty string, which stops the test here before a meaningless
        // comparison.
        ASSERT_EQ(digest.size(), 16u);
        EXPECT_EQ(o.out, digest + " t-test tst1\n");
        EXPECT_EQ(run(&edition, file).out, o.out) << "the digest alone prints the same line";
    }
}

TEST(BlobHashCommand, FailuresEndWithStatusThree) {
    zanth::VersionInfo edition = test_edition(65536);
    TestRom rom = make_test_rom(edition, 1);
    zanth::test::TempFolder dir;
    std::filesystem::path good = dir.path() / "good.z64", damaged = dir.path() / "damaged.z64";
    write_bytes(good, rom.image);
    std::vector<uint8_t> bad = rom.image;
    // Only the second byte of chunk 0 changes, which is enough to break its magic. The copy leaves
    // the good image as it was.
    bad[rom.chunk_offsets[0] + 1] = 'X';
    write_bytes(damaged, bad);
    // A directory at the dump path cannot be opened as a file for writing, whatever rights the
    // user has.
    std::filesystem::path blocked = dir.path() / "blocked";
    std::filesystem::create_directory(blocked);

    struct Case {
        const char* name;
        const zanth::VersionInfo* edition;
        std::filesystem::path rom, dump;
        std::string err;
    };
    // The first and last cases use the good ROM, so the null edition or the blocked dump is the
    // sole cause of failure.
    const Case cases[] = {
        {"no edition", nullptr, good, {}, "[zanth] --blob-hash: not a dump of a known edition\n"},
        {"damaged chunk", &edition, damaged, {}, "[zanth] --blob-hash: chunk 0: bad magic\n"},
        {"missing ROM",
         &edition,
         dir.path() / "none.z64",
         {},
         "[zanth] --blob-hash: cannot read " + (dir.path() / "none.z64").string() + "\n"},
        {"dump blocked", &edition, good, blocked, "[zanth] cannot write " + blocked.string() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(c.edition, c.rom, c.dump);
        EXPECT_EQ(o.status, 3);
        // Nothing may reach standard output on failure, so in the blocked case the digest must not
        // be printed ahead of the failed write.
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.err);
    }
}

} // namespace blob_commands_test
