// The audio output on a real SDL device: SDL's "disk" driver writes what the device would play into a
// file, so the stream can be checked sample by sample; sox checks the WAV recording independently.

#include "host/settings.h"
#include "host/stats.h"
#include "platform/process.h"
#include "runtime/audio_output.h"
#include "runtime/audio_volume.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace audio_device_test {

struct ToolRun {
    int status = -1;
    std::string output; // standard output and standard error together
};

ToolRun run_tool(const std::vector<std::string>& words) {
    ToolRun run;
    run.status = zanth::platform::run_process_captured(words, run.output);
    return run;
}

bool tool_exists(const std::string& name) {
    return run_tool({name, "--version"}).status != zanth::platform::process_not_started;
}

std::vector<std::int16_t> read_samples(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return samples;
}

// The number after `label` in sox's statistics.
double stat_value(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return NAN;
    const std::size_t colon = text.find(':', at);
    return std::strtod(text.c_str() + colon + 1, nullptr);
}

class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("zanth-audio-device-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        device_file = folder / "device.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", device_file.c_str(), 1);
    }
    void TearDown() override {
        zanth::settings::override_volume(-1);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::filesystem::path device_file;
};

TEST_F(AudioDeviceTest, TheSameRateTwiceDoesNotReopenTheDevice) {
    zanth::audio::AudioOutput out;
    out.init({});
    ::testing::internal::CaptureStdout();
    out.set_frequency(32000);
    out.set_frequency(32000);
    out.set_frequency(44100);
    const std::string said = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(out.device_open()) << "SDL's disk audio driver did not open: " << said;
    const std::size_t first = said.find("[zanth] audio: SDL device ");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_NE(said.find(" at 32000 Hz stereo s16 (disk)\n", first), std::string::npos) << said;
    const std::size_t second = said.find("[zanth] audio: SDL device ", first + 1);
    ASSERT_NE(second, std::string::npos) << said;
    EXPECT_NE(said.find(" at 44100 Hz stereo s16 (disk)\n", second), std::string::npos) << said;
    EXPECT_EQ(said.find("[zanth] audio: SDL device ", second + 1), std::string::npos) << said;
    out.shutdown();
    EXPECT_FALSE(out.device_open());
}

TEST_F(AudioDeviceTest, AHalfVolumeToneReachesTheDeviceAndTheWavFile) {
    constexpr std::uint32_t rate = 32000;
    constexpr std::size_t frames = 16000; // half a second
    constexpr double amplitude = 16000.0;
    const auto wav_path = folder / "tone.wav";
    zanth::settings::override_volume(50);

    // A 1 kHz cosine, so the stream starts at full level and the fade-in shows from its second frame.
    std::vector<std::int16_t> tone(frames);
    std::vector<std::uint32_t> words(frames);
    for (std::size_t k = 0; k < frames; ++k) {
        tone[k] =
            static_cast<std::int16_t>(std::lround(amplitude * std::cos(2.0 * M_PI * 1000.0 * k / rate)));
        const auto half = static_cast<std::uint16_t>(tone[k]);
        words[k] = static_cast<std::uint32_t>(half) << 16 | half;
    }

    zanth::audio::OutputSettings settings;
    settings.wav_path = wav_path;
    zanth::audio::AudioOutput out;
    out.init(settings);
    out.set_frequency(rate);
    ASSERT_TRUE(out.device_open()) << "SDL's disk audio driver did not open";
    const zanth::Stats& stats = zanth::stats();
    const std::uint64_t underruns = stats.underruns.load();
    const std::uint64_t starved = stats.starved_frames.load();
    out.queue_samples(reinterpret_cast<const std::int16_t*>(words.data()), 2 * frames);
    // The device plays in real time, and slower on a busy machine; the limit only keeps a device that
    // stopped from hanging the suite.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const auto wait_until = [&](const auto& done) {
        while (!done() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    // The stream runs dry once the tone has played, and then plays the held frame's fade-out and
    // silence, frames made up without queued data: once 100 of those were counted after the run-dry,
    // the buffers holding the 100 frames read below are filled, and closing the device writes the one
    // it is playing to the file.
    wait_until([&] { return stats.underruns.load() != underruns; });
    ASSERT_EQ(out.frames_remaining(), 0u) << "the device did not play the tone";
    ASSERT_NE(stats.underruns.load(), underruns) << "the stream never ran dry";
    const std::uint64_t dry = stats.starved_frames.load();
    wait_until([&] { return stats.starved_frames.load() >= dry + 100; });
    ASSERT_GE(stats.starved_frames.load(), dry + 100) << "the device stopped after the tone";
    out.finish_recording();
    out.shutdown();
    EXPECT_EQ(stats.underruns.load(), underruns + 1);
    EXPECT_GT(stats.starved_frames.load(), starved);
    EXPECT_GE(stats.edge_raw.load(), static_cast<std::uint64_t>(tone[0]));

    // The device stream: silence, the tone fading in over 64 frames, the tone at half volume, and its
    // last frame fading out over 64 frames into silence.
    const std::vector<std::int16_t> played = read_samples(device_file);
    std::size_t first = 0;
    while (first < played.size() && played[first] == 0) ++first;
    ASSERT_LT(first, played.size()) << "the device played only silence";
    ASSERT_EQ(first % 2, 0u);
    const std::size_t start = first / 2 - 1; // the first frame plays at weight 0
    ASSERT_GE(played.size() / 2, start + frames);
    for (std::size_t k = 0; k < frames; ++k) {
        const int faded = k < 64 ? tone[k] * static_cast<int>(k) / 64 : tone[k];
        const std::int16_t expected = zanth::audio::apply_weight(faded, 128);
        ASSERT_EQ(played[2 * (start + k)], expected) << "frame " << k;
        ASSERT_EQ(played[2 * (start + k) + 1], expected) << "frame " << k;
    }
    ASSERT_GE(played.size() / 2, start + frames + 100);
    for (std::size_t k = 0; k < 100; ++k) {
        const int held = k < 64 ? tone[frames - 1] * (64 - static_cast<int>(k)) / 64 : 0;
        ASSERT_EQ(played[2 * (start + frames + k)], zanth::audio::apply_weight(held, 128)) << "frame " << k;
    }

    if (!tool_exists("soxi") || !tool_exists("sox"))
        GTEST_SKIP() << "sox is not installed (tools/setup.sh installs it)";
    const std::string path = wav_path.string();
    struct Expectation {
        const char* option;
        const char* value;
    };
    for (const Expectation& e : {Expectation{"-c", "2\n"}, Expectation{"-b", "16\n"},
                                 Expectation{"-r", "32000\n"}, Expectation{"-s", "16000\n"}}) {
        const ToolRun info = run_tool({"soxi", e.option, path});
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_EQ(info.output, e.value) << "soxi " << e.option;
    }
    // sox's statistics take the RMS over both channels; its rough frequency only holds for one channel.
    const ToolRun stat = run_tool({"sox", path, "-n", "stat"});
    ASSERT_EQ(stat.status, 0) << stat.output;
    EXPECT_NEAR(stat_value(stat.output, "RMS     amplitude"), amplitude / 2.0 / std::sqrt(2.0) / 32768.0,
                0.002)
        << stat.output;
    for (const char* channel : {"1", "2"}) {
        const ToolRun one = run_tool({"sox", path, "-n", "remix", channel, "stat"});
        ASSERT_EQ(one.status, 0) << one.output;
        EXPECT_NEAR(stat_value(one.output, "Rough   frequency"), 1000.0, 20.0) << one.output;
    }
}

} // namespace audio_device_test
