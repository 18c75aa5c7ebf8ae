// Ride files: which files the reader accepts (headers, data lines, limits, failure words), and that what
// the writer writes reads back bit for bit.
#include "input/ride_file.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace ride_file_test {

namespace ride = zanth::ride;

// In a folder of this test process's own: ctest runs the tests of this file side by side, each in a
// process of its own, and a file of a shared name would be overwritten under another test's reads.
std::string temp_path(const char* name) {
    // Static, so the folder is made at the first call and lasts until the process exits. As a
    // plain local it would be destroyed on return, before the caller had used the path.
    static const zanth_test::TempFolder folder;
    return (folder.path() / name).string();
}

// Takes a file's contents as a string and returns what the reader makes of them. Each call
// overwrites the same file, so one result never depends on an earlier text.
ride::RideFile read_text(const std::string& text) {
    const std::string path = temp_path("ride_file_test.txt");
    // Binary mode keeps the "\r\n" of one case as written. The unnamed stream closes at the end of
    // this statement, so the text is on disk before the reader opens it.
    std::ofstream(path, std::ios::binary) << text;
    // Keeps whatever the reader prints about a rejected file out of the test output; the verdict
    // is checked through the returned fields.
    testing::internal::CaptureStdout();
    ride::RideFile file = ride::read_file(path);
    testing::internal::GetCapturedStdout();
    return file;
}

// A well-formed header with start=run. The parser accepts it, but the file reader refuses a file
// that begins with it, so the two tests below expect opposite results from the same line.
const std::string v3_good = "# zanth ride v3 zanth1 reads=1 start=run version=us11 code=zanth1 step=1/30 "
                            "timing=frame-time-v2\n";

// Without a header a file is version 1, with three values a line; later versions add the connected
// flag and must hold exactly as many reads as the header says.
TEST(RideFile, WhichFilesAreAccepted) {
    // Goes to the limits of each column: buttons up to FFFF, sticks at 1 and -1, and both values
    // of the connected flag.
    const std::string three = "0001 0.5 -0.25 1\n8000 0 0 0\nFFFF 1 -1 1\n";
    // Most rows depart from a good file in one place. The long line is 8 characters of data and
    // 292 spaces, 300 in all before the newline.
    const struct {
        const char* what;
        std::string text;
        bool valid;
        std::size_t reads;
        const char* failure;
    } cases[] = {
        {"no header: version 1, connected", "0001 0.5 -0.25\n0002 0 0\n", true, 2, ""},
        {"version 2 with its three reads", "# zanth ride v2 zanth1 reads=3\n" + three, true, 3, ""},
        {"version 2 starting at a course", "# zanth ride v2 zanth1 reads=3 start=course\r\n" + three, true, 3,
         ""},
        {"two reads of three", "# zanth ride v2 zanth1 reads=3\n0001 0 0 1\n0002 0 0 1\n", false, 0,
         "input-file"},
        {"four reads of three", "# zanth ride v2 zanth1 reads=3\n" + three + "0004 0 0 1\n", false, 0,
         "input-file"},
        {"a header after data", "0001 0 0\n# zanth ride v2 zanth1 reads=1\n", false, 0, "input-file"},
        {"a second header", "# zanth ride v2 zanth1 reads=1\n# zanth ride v2 zanth1 reads=1\n0001 0 0 1\n",
         false, 0, "input-file"},
        {"version 4", "# zanth ride v4 zanth1 reads=1\n0001 0 0 1\n", false, 0, "input-file"},
        {"comments and version-1 markers are skipped", "# a note\n# zanth ride v1 anything\n0001 0 0\n", true,
         1, ""},
        {"another game", "# zanth ride v2 other reads=1\n0001 0 0 1\n", false, 0, "input-file"},
        {"text after the last value", "# zanth ride v2 zanth1 reads=1\n0001 0 0 1 x\n", false, 0,
         "input-file"},
        {"buttons above 0xFFFF", "# zanth ride v2 zanth1 reads=1\n10000 0 0 1\n", false, 0, "input-file"},
        {"a stick value beyond 1", "# zanth ride v2 zanth1 reads=1\n0001 1.0001 0 1\n", false, 0,
         "input-file"},
        {"a stick value not a number", "# zanth ride v2 zanth1 reads=1\n0001 nan 0 1\n", false, 0,
         "input-file"},
        {"connected 2", "# zanth ride v2 zanth1 reads=1\n0001 0 0 2\n", false, 0, "input-file"},
        {"a blank line", "0001 0 0\n\n0002 0 0\n", false, 0, "input-file"},
        {"no reads", "# a note\n", false, 0, "input-file"},
        {"a run start", "# zanth ride v2 zanth1 reads=1 start=run\n0001 0 0 1\n", false, 0, "input-file"},
        {"a line of 300 characters", "0001 0 0" + std::string(292, ' ') + "\n", false, 0, "input-file"},
        {"version 3 with a run start", v3_good + "0001 0 0 1\n", false, 0, "input-file"},
        {"version 3 timing",
         "# zanth ride v3 zanth1 reads=1 start=course version=us11 code=zanth1 step=1/30 "
         "timing=wall\n0001 0 0 1\n",
         false, 0, "step-unsupported-timing"},
        {"version 3 step",
         "# zanth ride v3 zanth1 reads=1 start=course version=us11 code=zanth1 step=1/60 "
         "timing=frame-time-v2\n0001 0 0 1\n",
         false, 0, "input-file"},
        {"version 3 without a version",
         "# zanth ride v3 zanth1 reads=1 start=course version= code=zanth1 "
         "step=1/30 timing=frame-time-v2\n0001 0 0 1\n",
         false, 0, "input-file"},
        {"version 3 starting at a course",
         "# zanth ride v3 zanth1 reads=1 start=course version=us11 code=zanth1 "
         "step=1/30 timing=frame-time-v2\n0001 0 0 1\n",
         true, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ride::RideFile file = read_text(c.text);
        EXPECT_EQ(file.valid, c.valid);
        // A refused file hands back no reads at all: with two reads of three the count is 0, not
        // 2.
        EXPECT_EQ(file.reads.size(), c.reads);
        EXPECT_EQ(file.failure, c.failure);
    }
    const ride::RideFile v1 = read_text("0001 0.5 -0.25\n");
    // Version 1 lines have no connected column, so the reader fills in 1.
    EXPECT_EQ(v1.reads[0].connected, 1);
    EXPECT_EQ(v1.reads[0].buttons, 1);
    // -0.25 has an exact binary form, so a plain comparison is enough here.
    EXPECT_EQ(v1.reads[0].y, -0.25f);
    // The second line of the three is "8000 0 0 0", whose last value marks the pad as not
    // connected.
    EXPECT_EQ(read_text("# zanth ride v2 zanth1 reads=3\n" + three).reads[1].connected, 0);
    // A missing file gives the same failure word as a malformed one; the difference is that
    // nothing is printed.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ride::read_file(temp_path("no_such_ride.txt")).failure, "input-file");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "an unopenable file is not reported";
}

// The parser gives a separate verdict for each kind of mismatch, where the file reader folds
// several of them into "input-file".
TEST(RideFile, VersionThreeHeaders) {
    ride::RideHeader header;
    EXPECT_EQ(ride::parse_v3_header(v3_good, "zanth1", header), ride::V3Header::ok);
    EXPECT_EQ(header.version, "us11");
    EXPECT_TRUE(header.start_run);
    // The step is compared as text: 2/60 equals 1/30 as a number and is still bad_step. The name
    // is checked for form before it is compared, so "Zanth1" is malformed while "other" is another
    // game. A reads count of 0 and one of 1000001 fall just outside the allowed range at either
    // end.
    const struct {
        const char* line;
        ride::V3Header verdict;
    } cases[] = {
        {"# zanth ride v2 zanth1 reads=1", ride::V3Header::not_v3},
        {"# zanth ride v3 zanth1 reads=1 start=run version=a code=b step=1/30", ride::V3Header::malformed},
        {"# zanth ride v3 Zanth1 reads=1 start=run version=a code=b step=1/30 timing=frame-time-v2",
         ride::V3Header::malformed},
        {"# zanth ride v3 other reads=1 start=run version=a code=b step=1/30 timing=frame-time-v2",
         ride::V3Header::other_game},
        {"# zanth ride v3 zanth1 reads=0 start=run version=a code=b step=1/30 timing=frame-time-v2",
         ride::V3Header::bad_reads},
        {"# zanth ride v3 zanth1 reads=1000001 start=run version=a code=b step=1/30 timing=frame-time-v2",
         ride::V3Header::bad_reads},
        {"# zanth ride v3 zanth1 reads=1 start=now version=a code=b step=1/30 timing=frame-time-v2",
         ride::V3Header::malformed},
        {"# zanth ride v3 zanth1 reads=1 start=run version=a code=b step=2/60 timing=frame-time-v2",
         ride::V3Header::bad_step},
        {"# zanth ride v3 zanth1 reads=1 start=run version=a code=b step=1/30 timing=frame-time-v1",
         ride::V3Header::bad_timing},
    };
    // The header object is reused and not looked at again, because its contents mean nothing to
    // this test after a verdict other than ok.
    for (const auto& c : cases)
        EXPECT_EQ(ride::parse_v3_header(c.line, "zanth1", header), c.verdict) << c.line;
}

TEST(RideFile, AMillionReadsAndNoMore) {
    std::string text;
    // Each line is 9 bytes with its newline, so a million of them fill 9,000,000 bytes and the
    // string need not grow while it is built.
    text.reserve(9'000'000);
    // Lines without a header are used so that the limit on data lines is tested, not the limit on
    // the header's reads= value.
    for (std::size_t i = 0; i < ride::max_reads; ++i) text += "0001 0 0\n";
    EXPECT_EQ(read_text(text).reads.size(), ride::max_reads);
    text += "0001 0 0\n";
    // One read too many refuses the whole file; it is not cut down to the limit.
    EXPECT_FALSE(read_text(text).valid);
}

// Floats go out as decimal text, so the test checks that the digits written are enough to restore
// the same 32 bits.
TEST(RideFile, WrittenReadsComeBackBitForBit) {
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> stick(-1.0f, 1.0f);
    std::vector<ride::ReadRecord> reads;
    for (int i = 0; i < 2000; ++i)
        reads.push_back({static_cast<std::uint16_t>(random()), stick(random), stick(random),
                         static_cast<std::uint8_t>(i % 2)});
    // The random range excludes 1, so both ends of the stick range are added by hand, along with
    // all button bits.
    reads.push_back({0xFFFF, -1.0f, 1.0f, 1});
    // 1e-38 is below the smallest normal float, about 1.18e-38, and so has a subnormal form. The
    // sign of -0 is easily lost in text.
    reads.push_back({0, 1e-38f, -0.0f, 1});
    const std::string path = temp_path("ride_round_trip.txt");
    testing::internal::CaptureStdout();
    // write_file returns false when it succeeds; the call with an impossible path at the end
    // expects true.
    EXPECT_FALSE(ride::write_file(path, reads, false, ride::RideHeader{}, false, "the end of the course"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[zanth] ride: recorded 2002 reads to " + path + " (the end of the course)\n");
    testing::internal::CaptureStdout();
    const ride::RideFile file = ride::read_file(path);
    testing::internal::GetCapturedStdout();
    // The loop below indexes the reads, so an invalid file or a short list must stop the test
    // here.
    ASSERT_TRUE(file.valid);
    ASSERT_EQ(file.reads.size(), reads.size());
    EXPECT_EQ(file.version, 2);
    std::ifstream lines(path);
    std::string line;
    // Reads past the header, so that the next line belongs to read 0 and the loop keeps line and
    // index in step.
    std::getline(lines, line);
    EXPECT_EQ(line, "# zanth ride v2 zanth1 reads=2002 start=course");
    for (std::size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(file.reads[i].buttons, reads[i].buttons);
        // Compares bits, not values: 0 and -0 are equal as floats and would hide a lost sign.
        EXPECT_EQ(std::memcmp(&file.reads[i].x, &reads[i].x, sizeof(float)), 0) << i;
        EXPECT_EQ(std::memcmp(&file.reads[i].y, &reads[i].y, sizeof(float)), 0) << i;
        EXPECT_EQ(file.reads[i].connected, reads[i].connected);
        // glibc's reader agrees.
        std::getline(lines, line);
        char* end = nullptr;
        // The button value is thrown away; the call is there to move end past the hexadecimal
        // field, where the x value starts.
        std::strtoul(line.c_str(), &end, 16);
        const float x = std::strtof(end, &end);
        EXPECT_EQ(std::memcmp(&x, &reads[i].x, sizeof(float)), 0) << line;
    }

    ride::RideHeader header;
    header.version = "us11";
    header.code = "zanth1";
    testing::internal::CaptureStdout();
    // With both flags set the writer produces a version 3 header from the given version and code.
    // The path is the one used above, and the first line read back is the new header, so the older
    // ride has been replaced.
    EXPECT_FALSE(ride::write_file(path, {reads[0]}, true, header, true, "stop"));
    testing::internal::GetCapturedStdout();
    std::ifstream step(path);
    std::getline(step, line);
    EXPECT_EQ(line, "# zanth ride v3 zanth1 reads=1 start=run version=us11 code=zanth1 step=1/30 "
                    "timing=frame-time-v2");

    testing::internal::CaptureStdout();
    // The writer does not create the folder: it prints a message and returns true.
    EXPECT_TRUE(ride::write_file(temp_path("no_such_folder/ride.txt"), reads, false, header, false, "x"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[zanth] ride: can't write "), std::string::npos);
}

} // namespace ride_file_test
