/*
 * Runs the audio output without a device, on a clock that moves when a test moves it, so that
 * queue lengths, underruns and log times come out as exact numbers. Tests fill in the settings
 * first, then call init, set the rate and queue guest-style buffers; recordings are read back
 * after finish_recording. The statistics belong to the whole process and outlive a test, so most
 * checks compare them with a value read beforehand. The last tests cover the FIFO status entry,
 * the settings taken from the environment and the limit comparison.
 */
#include "runtime/audio_output.h"

#include "host/launch_options.h"
#include "host/settings.h"
#include "host/stats.h"
#include "runtime/audio_csv_log.h"
#include "runtime/audio_status.h"
#include "runtime/host_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace audio_output_test {

// Nanoseconds. The fixture sets it back before each of its tests; a test adds to it to let time
// pass.
std::int64_t fake_now = 0;
std::int64_t fake_clock() {
    return fake_now;
}

// A buffer as the game leaves it in guest memory: one host-order word per frame, left in the high half.
std::vector<std::uint32_t> guest_buffer(std::size_t frames, std::int16_t left, std::int16_t right) {
    // Both halves go through uint16_t first: a negative right sample would otherwise sign-extend
    // over the left one. For example, left 64 and right -64 give 0x0040FFC0.
    const std::uint32_t word = static_cast<std::uint32_t>(static_cast<std::uint16_t>(left)) << 16 |
                               static_cast<std::uint16_t>(right);
    return std::vector<std::uint32_t>(frames, word);
}

void queue(zanth::audio::AudioOutput& out, const std::vector<std::uint32_t>& words) {
    // queue_samples counts 16-bit values, two to a frame.
    out.queue_samples(reinterpret_cast<const std::int16_t*>(words.data()), 2 * words.size());
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test programs that run at the same time out of
        // each other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("zanth-audio-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Starts away from zero; the CSV test still expects its first line at 0.000 ms, so logged
        // times are relative and not the raw clock.
        fake_now = 1'000'000'000;
        settings.mute = true;
        settings.clock_ns = &fake_clock;
        zanth::settings::override_volume(100);
    }
    void TearDown() override {
        zanth::settings::override_volume(-1);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    zanth::audio::OutputSettings settings;
};

TEST_F(AudioOutputTest, WithoutADeviceTheQueueDrainsInRealTimeAtTheGamesRate) {
    zanth::Stats& stats = zanth::stats();
    zanth::audio::AudioOutput out;
    out.init(settings);
    out.set_frequency(32000);
    EXPECT_FALSE(out.device_open());
    queue(out, guest_buffer(3200, 100, 100));
    EXPECT_EQ(out.frames_remaining(), 3200u);
    EXPECT_EQ(stats.audio_queued.load(), 3200u);
    // 50 ms at 32000 Hz play 1600 of the 3200 frames.
    fake_now += 50'000'000;
    EXPECT_EQ(out.frames_remaining(), 1600u);

    const std::uint64_t underruns = stats.underruns.load();
    const std::uint64_t starved = stats.starved_frames.load();
    // 100 ms ask for 3200 frames with 1600 left, so the other 1600 are starved. However long the
    // gap, running dry counts as one underrun.
    fake_now += 100'000'000;
    EXPECT_EQ(out.frames_remaining(), 0u);
    EXPECT_EQ(stats.underruns.load(), underruns + 1);
    EXPECT_EQ(stats.starved_frames.load(), starved + 1600);
}

TEST_F(AudioOutputTest, TheSameRateTwiceKeepsTheQueueAndANewRateStartsAfresh) {
    zanth::audio::AudioOutput out;
    out.init(settings);
    out.set_frequency(32000);
    queue(out, guest_buffer(1000, 1, 1));
    out.set_frequency(32000);
    EXPECT_EQ(out.frames_remaining(), 1000u);
    // A new rate drops the 1000 frames still queued, while repeating the old one above left them
    // alone.
    out.set_frequency(44100);
    EXPECT_EQ(out.frames_remaining(), 0u);
}

TEST_F(AudioOutputTest, CountsBuffersAfterVolume) {
    zanth::Stats& stats = zanth::stats();
    zanth::audio::AudioOutput out;
    out.init(settings);
    out.set_frequency(32000);

    const std::uint64_t nonsilent = stats.nonsilent_buffers.load();
    // A peak of 64 still passes as silence; the next buffer's -65 is the first level that counts,
    // and its sign doesn't matter.
    queue(out, guest_buffer(10, 64, -64));
    EXPECT_EQ(stats.nonsilent_buffers.load(), nonsilent);
    queue(out, guest_buffer(10, -65, 3));
    EXPECT_EQ(stats.nonsilent_buffers.load(), nonsilent + 1);
    // The peak is shared with other tests of the process and may already be higher, hence no exact
    // match.
    EXPECT_GE(stats.audio_peak.load(), 65u);

    zanth::settings::override_volume(50);
    const std::uint64_t frames = stats.audio_frames.load();
    const std::uint64_t samples = stats.audio_samples.load();
    const std::uint64_t squares = stats.audio_sum_squares.load();
    const auto words = guest_buffer(3, 1000, -3);
    // An odd count: the last lone value is no frame.
    out.queue_samples(reinterpret_cast<const std::int16_t*>(words.data()), 5);
    EXPECT_EQ(stats.audio_frames.load(), frames + 2);
    EXPECT_EQ(stats.audio_samples.load(), samples + 4);
    // Half volume turns 1000 into 500 and -3 into -1, truncated toward zero. The two whole frames
    // among the five values add 2 * (250000 + 1) = 500002.
    EXPECT_EQ(stats.audio_sum_squares.load(), squares + 2 * (500 * 500 + 1 * 1));
}

TEST_F(AudioOutputTest, RecordsTheWavFileAtTheGamesRateWithTheVolume) {
    settings.wav_path = folder / "game.wav";
    zanth::settings::override_volume(50);
    zanth::audio::AudioOutput out;
    out.init(settings);
    out.set_frequency(32000);
    queue(out, guest_buffer(3, -3, 1001));
    ::testing::internal::CaptureStdout();
    out.finish_recording();
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("[zanth] audio: wrote 3 frames (0.0 s at 32000 Hz) to "), std::string::npos) << said;

    const std::string bytes = read_text(settings.wav_path);
    ASSERT_EQ(bytes.size(), 44u + 12u);
    // The header holds the rate as a little-endian 32-bit number from byte 24; 32000 fits in its
    // lower two bytes.
    EXPECT_EQ(static_cast<unsigned char>(bytes[24]) | static_cast<unsigned char>(bytes[25]) << 8, 32000);
    // Left first: -3 at half volume is -1; right 1001 is 500.
    EXPECT_EQ(bytes.substr(44, 4), std::string("\xFF\xFF\xF4\x01", 4));
}

TEST_F(AudioOutputTest, AWavFileThatCannotBeWrittenIsReported) {
    settings.wav_path = folder / "folder.wav";
    // A folder already stands at the path, so opening it as a file fails whatever the user's
    // permissions are.
    std::filesystem::create_directories(settings.wav_path);
    zanth::audio::AudioOutput out;
    ::testing::internal::CaptureStderr();
    out.init(settings);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("[zanth] audio: can't write "), std::string::npos) << said;
    out.set_frequency(32000);
    // A failed recording must not stop playback: the buffer is queued as usual.
    queue(out, guest_buffer(3, 1, 1));
    EXPECT_EQ(out.frames_remaining(), 3u);
}

TEST_F(AudioOutputTest, TheCsvLogHasAnExactHeaderAndOneLinePerBuffer) {
    settings.csv_path = folder / "audio.csv";
    zanth::audio::AudioOutput out;
    out.init(settings);
    out.set_frequency(32000);
    const zanth::Stats& stats = zanth::stats();
    queue(out, guest_buffer(320, 700, 5));
    fake_now += 5'000'000; // 160 frames drain
    std::vector<std::uint32_t> varied = guest_buffer(4, 11, 0);
    varied[3] = 0xFFF6'0000u; // last left -10
    queue(out, varied);
    out.finish_recording();

    std::istringstream lines(read_text(settings.csv_path));
    std::string header, first, second, extra;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_FALSE(std::getline(lines, extra));
    EXPECT_EQ(header + "\n", "t_ms,queued_before,frames,peak,first_l,last_l,underruns,starved_frames\n");
    EXPECT_EQ(std::string(zanth::audio::audio_csv_header), header + "\n");
    // Read once at the end but valid for both lines, because the queue doesn't run dry between the
    // two buffers.
    const std::string counters =
        "," + std::to_string(stats.underruns.load()) + "," + std::to_string(stats.starved_frames.load());
    EXPECT_EQ(first, "0.000,0,320,700,700,700" + counters);
    // 320 frames less the 160 drained leave 160 queued before this buffer. Its peak, 11, comes
    // from the first frame, as the last left sample is only -10.
    EXPECT_EQ(second, "5.000,160,4,11,11,-10" + counters);
}

TEST_F(AudioOutputTest, TheStatusEntryReportsAFullFifoAboveTheLimit) {
    // The shared output and not a local one, since the status entry is handed nothing but a
    // context and has to find the queue by itself.
    zanth::audio::AudioOutput& out = zanth::audio::output();
    out.init(settings);
    out.set_frequency(48000);
    zanth::mutable_launch_options().audio_fifo = 800;
    const auto status = vexil::host_function_table().zanth_ai_get_status;
    vexil_context ctx{};

    const std::uint64_t full = zanth::stats().fifo_full.load();
    queue(out, guest_buffer(800, 1, 1));
    ctx.r2 = 7;
    status(nullptr, &ctx);
    EXPECT_EQ(ctx.r2, 0u);
    // The clock stands still, so this makes 801 frames: a queue exactly at the limit of 800 isn't
    // full, one frame more is.
    queue(out, guest_buffer(1, 1, 1));
    status(nullptr, &ctx);
    // Full is reported as bit 31, sign-extended into the 64-bit register.
    EXPECT_EQ(ctx.r2, 0xFFFF'FFFF'8000'0000ull);
    EXPECT_EQ(zanth::stats().fifo_full.load(), full + 1);

    // A limit of -1 turns the check off: sign-extended and read as unsigned it is the largest
    // value, which no queue length exceeds.
    zanth::mutable_launch_options().audio_fifo = -1;
    status(nullptr, &ctx);
    EXPECT_EQ(ctx.r2, 0u);
    zanth::mutable_launch_options().audio_fifo = 800;
    out.shutdown();
}

TEST(AudioRunSettings, ReadTheDeclickSwitchAndTheLogPathFromTheEnvironment) {
    struct Case {
        const char* declick;
        const char* log;
        bool declick_off;
        const char* csv_path;
    };
    // The switch is compared as a whole string: "0" turns declicking off, while "00", "1" and an
    // unset variable leave it on.
    const Case cases[] = {{"0", "", true, ""},
                          {"00", "/tmp/a.csv", false, "/tmp/a.csv"},
                          {"1", nullptr, false, ""},
                          {nullptr, nullptr, false, ""}};
    for (const Case& c : cases) {
        // A null entry stands for an unset variable; setenv must not be given a null value.
        if (c.declick)
            setenv("ZANTH_AUDIO_DECLICK", c.declick, 1);
        else
            unsetenv("ZANTH_AUDIO_DECLICK");
        if (c.log)
            setenv("ZANTH_AUDIO_LOG", c.log, 1);
        else
            unsetenv("ZANTH_AUDIO_LOG");
        const zanth::audio::OutputSettings settings = zanth::audio::run_settings();
        EXPECT_EQ(settings.declick_off, c.declick_off) << (c.declick ? c.declick : "unset");
        EXPECT_EQ(settings.csv_path, std::filesystem::path(c.csv_path));
    }
    // The environment is shared with the tests that run later in the same process.
    unsetenv("ZANTH_AUDIO_DECLICK");
    unsetenv("ZANTH_AUDIO_LOG");
}

TEST(AudioStatus, ComparesTheSignExtendedLimitUnsigned) {
    EXPECT_FALSE(zanth::audio::fifo_full(800, 800));
    EXPECT_TRUE(zanth::audio::fifo_full(801, 800));
    // Even the largest queue length only equals the limit -1, and equal isn't full.
    EXPECT_FALSE(zanth::audio::fifo_full(~0ull, -1));
    EXPECT_TRUE(zanth::audio::fifo_full(1, 0));
}

} // namespace audio_output_test
