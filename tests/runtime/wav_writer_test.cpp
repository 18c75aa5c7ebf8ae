/*
 * Tests the WAV header bytes and the writer that puts them on disk. The header tests decode the
 * fields of wav_header directly, including frame counts whose sizes exceed 32 bits. The writer
 * tests open a file in a folder of their own, append frames and read the file back, following the
 * order open, set_rate, append, finish.
 */
#include "runtime/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace wav_writer_test {

// Reads four bytes, lowest first. The top byte is widened to unsigned before its shift, because a
// value of 0x80 or more would reach the sign bit of an int. The caller must make sure that at + 3
// is inside the vector.
std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A file that cannot be opened gives an empty vector, which the size checks then catch.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WavWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart; the folder is removed first in
        // case an earlier process with the same id left one behind.
        folder = std::filesystem::temp_directory_path() /
                 ("zanth-wav-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST(WavHeader, DescribesSixteenBitStereoPcm) {
    const auto header = zanth::audio::wav_header(32000, 1000);
    const std::vector<std::uint8_t> bytes(header.begin(), header.end());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // 1000 frames of two 16-bit samples are 4000 bytes. The RIFF size adds 36, the 44-byte header
    // without its first 8 bytes.
    EXPECT_EQ(u32_at(bytes, 4), 4000u + 36u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32_at(bytes, 16), 16u);
    EXPECT_EQ(bytes[20] | bytes[21] << 8, 1);
    EXPECT_EQ(bytes[22] | bytes[23] << 8, 2);
    EXPECT_EQ(u32_at(bytes, 24), 32000u);
    EXPECT_EQ(u32_at(bytes, 28), 128000u);
    EXPECT_EQ(bytes[32] | bytes[33] << 8, 4);
    EXPECT_EQ(bytes[34] | bytes[35] << 8, 16);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(u32_at(bytes, 40), 4000u);
}

TEST(WavHeader, SizesNeverWrapPastFourGigabytes) {
    // The first count is the largest that fits: 0x3FFF'FFF6 * 4 is 0xFFFF'FFD8, and adding 36
    // gives 0xFFFF'FFFC. One more frame would push the RIFF size past 32 bits, so larger counts
    // must be capped.
    for (std::uint64_t frames : {0x3FFF'FFF6ull, 0x3FFF'FFFFull, 0x4000'0000ull, 0x1'0000'0000ull}) {
        const auto header = zanth::audio::wav_header(48000, frames);
        const std::vector<std::uint8_t> bytes(header.begin(), header.end());
        const std::uint32_t data = u32_at(bytes, 40);
        // Added in 64 bits, so a RIFF size that wrapped would not match.
        EXPECT_EQ(static_cast<std::uint64_t>(u32_at(bytes, 4)), std::uint64_t{data} + 36) << frames;
        EXPECT_EQ(data % 4, 0u);
        EXPECT_LE(data, 0xFFFF'FFD8u);
    }
}

TEST_F(WavWriterTest, HasAValidHeaderFromTheStartAndCompletesIt) {
    const auto path = folder / "out.wav";
    zanth::audio::WavWriter wav;
    ASSERT_TRUE(wav.open(path));
    auto bytes = read_bytes(path);
    // The header is already on disk after open, with a rate of 22050 and no data.
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(u32_at(bytes, 24), 22050u);
    EXPECT_EQ(u32_at(bytes, 40), 0u);

    wav.set_rate(32000);
    const std::int16_t samples[] = {1, -2, 0x1234, -32768};
    // The count is in frames, not samples: four samples make two frames, 8 bytes after the 44 of
    // the header.
    wav.append(samples, 2);
    wav.finish();
    bytes = read_bytes(path);
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(u32_at(bytes, 24), 32000u);
    EXPECT_EQ(u32_at(bytes, 40), 8u);
    EXPECT_EQ(u32_at(bytes, 4), 44u);
    const std::vector<std::uint8_t> data(bytes.begin() + 44, bytes.end());
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80}));
}

TEST_F(WavWriterTest, StopsAppendingAtItsLimitAndKeepsTheFileConsistent) {
    const auto path = folder / "capped.wav";
    // The limit is in frames. The first append writes 4, the second has room for 1 and the third
    // for none, leaving 5 frames or 20 bytes.
    zanth::audio::WavWriter wav(5);
    ASSERT_TRUE(wav.open(path));
    const std::vector<std::int16_t> samples(2 * 4, 7);
    wav.append(samples.data(), 4);
    ::testing::internal::CaptureStderr();
    wav.append(samples.data(), 4);
    wav.append(samples.data(), 4);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("recording stopped"), std::string::npos) << said;
    EXPECT_EQ(said.find("recording stopped"), said.rfind("recording stopped")) << "one line only";
    EXPECT_EQ(wav.frames(), 5u);
    wav.finish();
    const auto bytes = read_bytes(path);
    EXPECT_EQ(bytes.size(), 44u + 20u);
    EXPECT_EQ(u32_at(bytes, 40), 20u);
}

TEST_F(WavWriterTest, APathThatCannotBeCreatedIsRefused) {
    // A directory already holds the name, so no file can be opened there.
    std::filesystem::create_directories(folder / "taken.wav");
    zanth::audio::WavWriter wav;
    EXPECT_FALSE(wav.open(folder / "taken.wav"));
    EXPECT_FALSE(wav.is_open());
}

} // namespace wav_writer_test
