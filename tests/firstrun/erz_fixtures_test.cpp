// The decoder against containers made by an independent packer, and its CRC against
// an outside implementation.
#include "gamedata/erz.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace erz_fixtures_test {

namespace fs = std::filesystem;

// Checks the decoder and its CRC against results that do not come from this project's own encoder.
// For the decoder, each .packed file in the shared folder is unpacked and compared with the
// .unpacked file of the same name, both read whole by slurp. For the CRC, a known check value and
// Perl's Digest::CRC serve as references. The fixture and Perl tests skip themselves when their
// folder or module is absent, so a passing run may have compared less than it seems.
std::vector<uint8_t> slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path fixture_dir() {
    return fs::path(ZANTH_SHARED_TESTDATA) / "packed-chunks";
}

TEST(ErzFixtures, EveryPackedFixtureDecodesToItsUnpackedTwin) {
    // Tested first because directory_iterator throws on a missing folder.
    if (!fs::is_directory(fixture_dir())) GTEST_SKIP() << "shared fixtures absent: " << fixture_dir();
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(fixture_dir())) {
        if (entry.path().extension() != ".packed") continue;
        SCOPED_TRACE(entry.path().filename().string());
        fs::path twin = entry.path();
        twin.replace_extension(".unpacked");
        std::vector<uint8_t> packed = slurp(entry.path());
        std::vector<uint8_t> expected = slurp(twin);
        std::vector<uint8_t> out;
        zanth::erz::Header header{};
        std::string error;
        ASSERT_TRUE(zanth::erz::unpack(packed.data(), packed.size(), out, header, error, true)) << error;
        ASSERT_EQ(header.unpacked_size, expected.size());
        // The last chunk may decode to more than the unpacked size, so the surplus is cut before
        // comparing.
        out.resize(header.unpacked_size);
        EXPECT_EQ(out, expected);
        EXPECT_TRUE(header.packed_crc_ok);
        EXPECT_TRUE(header.unpacked_crc_ok);
        ++seen;
    }
    // Without this, a folder holding no .packed file would pass with nothing decoded.
    EXPECT_GT(seen, 0) << "no .packed files in " << fixture_dir();
}

TEST(ErzCrc, CheckValueAndEmptyInput) {
    const std::string check = "123456789";
    // 0xBB3D is the usual check value of this CRC for the digits 1 to 9.
    EXPECT_EQ(zanth::erz::crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xBB3D);
    // A null pointer is allowed with size 0, and the result is the initial value.
    EXPECT_EQ(zanth::erz::crc16(nullptr, 0), 0);
}

// Digest::CRC's "crc16" is the same reflected 0x8005 CRC with initial value 0.
TEST(ErzCrc, MatchesPerlDigestCrcOnRandomFiles) {
    if (std::system("perl -MDigest::CRC -e 1 2>/dev/null") != 0) GTEST_SKIP() << "perl Digest::CRC missing";
    // The process id keeps test runs at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("erz_crc_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::mt19937 rng(1234);
    for (size_t size : {1u, 2u, 255u, 4096u, 65537u}) {
        std::vector<uint8_t> data(size);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        fs::path file = dir / ("r" + std::to_string(size));
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Perl opens it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
        std::string command = "perl -MDigest::CRC -e 'local $/; open(F, \"<\", $ARGV[0]) or die; binmode F; "
                              "printf(\"%d\", Digest::CRC->new(type => \"crc16\")->add(<F>)->digest)' " +
                              file.string();
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buf[32] = {};
        // One byte is held back so that the zeroed buffer always ends in a terminator for stoul.
        size_t got = fread(buf, 1, sizeof buf - 1, pipe);
        // Also catches a Perl script that died, since its exit status is then not zero.
        ASSERT_EQ(pclose(pipe), 0);
        ASSERT_GT(got, 0u);
        EXPECT_EQ(zanth::erz::crc16(data.data(), data.size()), std::stoul(buf)) << "size " << size;
    }
    fs::remove_all(dir);
}

} // namespace erz_fixtures_test
