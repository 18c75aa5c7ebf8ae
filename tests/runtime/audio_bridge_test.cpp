/*
 * Calls the audio entries of the host function table the way a guest does, with arguments in r4
 * and r5 and the result in r2, and checks what reaches the host's callbacks. Most cases use fake
 * callbacks that record into one shared `host` object, which the fixture clears before it
 * registers them and runs init. The last case swaps in callbacks that lead to the real audio
 * output and reads the samples back from its WAV file.
 */
#include "host/settings.h"
#include "runtime/audio_bridge.h"
#include "runtime/audio_output.h"
#include "runtime/guest_memory.h"
#include "runtime/host_table.h"
#include "runtime/runtime_callbacks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace audio_bridge_test {

struct FakeHost {
    std::uint32_t frames_remaining = 0;
    std::uint32_t last_rate = 0;
    int queued_calls = 0;
    // Kept as a pointer and not copied, so a test can compare it with an address inside guest
    // memory.
    const std::int16_t* samples = nullptr;
    std::size_t count = 0;
};
FakeHost host;

const drovik::audio::callbacks_t fake_callbacks{
    [](std::int16_t* samples, std::size_t count) {
        ++host.queued_calls;
        host.samples = samples;
        host.count = count;
    },
    [] { return host.frames_remaining; },
    [](std::uint32_t rate) { host.last_rate = rate; },
};

class AudioBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        rdram = vexil::reserve_guest_memory();
        ASSERT_NE(rdram, nullptr);
        // The record is cleared before init runs, because init itself reports a rate to the
        // callback: the first test finds 48000 there without having set one.
        host = FakeHost{};
        drovik::audio::set_callbacks(fake_callbacks);
        drovik::audio::init();
    }
    void TearDown() override {
        drovik::audio::set_callbacks({});
        // A failed ASSERT in SetUp skips the test body but still leads here, so rdram can be null.
        if (rdram) vexil::release_guest_memory(rdram);
    }
    void call(vexil_host_function_t entry) { entry(rdram, &ctx); }

    std::uint8_t* rdram = nullptr;
    vexil_context ctx{};
    const vexil_host_table& table = vexil::host_function_table();
};

TEST_F(AudioBridgeTest, LengthIsWhatTheHostHoldsLessAFramesLead) {
    EXPECT_EQ(host.last_rate, 48000u);
    struct Case {
        std::uint32_t rate;
        std::uint32_t frames;
        std::uint64_t expected;
    };
    // A frame is 4 bytes and the lead is a sixtieth of the rate, in bytes. At 48000 Hz that is
    // 800: 300 frames give 1200 - 800 = 400, 200 frames give exactly 0, and 150 frames (600 bytes)
    // stop at 0 instead of wrapping. At 32000 Hz the lead is 533, rounded down.
    const Case cases[] = {{48000, 150, 0}, {48000, 300, 400}, {48000, 200, 0}, {32000, 300, 1200 - 533}};
    for (const Case& c : cases) {
        drovik::audio::set_frequency(c.rate);
        host.frames_remaining = c.frames;
        // A stale value, so that an expected 0 has to be written by the call.
        ctx.r2 = 0x1234;
        call(table.osAiGetLength_vexil);
        EXPECT_EQ(ctx.r2, c.expected) << c.rate << " Hz, " << c.frames << " frames";
    }
}

TEST_F(AudioBridgeTest, WithoutHostCallbacksLengthCountsAHundredBytes) {
    drovik::audio::set_callbacks({});
    drovik::audio::set_frequency(3000); // a lead of 50 bytes
    call(table.osAiGetLength_vexil);
    EXPECT_EQ(ctx.r2, 50u);
    drovik::audio::set_frequency(48000);
    call(table.osAiGetLength_vexil);
    EXPECT_EQ(ctx.r2, 0u);
}

TEST_F(AudioBridgeTest, SetFrequencyReturnsTheRequestedRateZeroExtended) {
    // The rate arrives as a sign-extended 32-bit register; the upper half must be gone from the
    // result.
    ctx.r4 = 0xFFFF'FFFF'9000'0000ull;
    call(table.osAiSetFrequency_vexil);
    EXPECT_EQ(ctx.r2, 0x9000'0000ull);
    EXPECT_EQ(host.last_rate, 0x9000'0000u);
    EXPECT_EQ(drovik::audio::frequency(), 0x9000'0000u);
}

TEST_F(AudioBridgeTest, BuffersReachTheHostAsTheyLieInGuestMemory) {
    ctx.r4 = 0xFFFF'FFFF'8010'0000ull;
    ctx.r5 = 1;
    ctx.r2 = 7;
    call(table.osAiSetNextBuffer_vexil);
    EXPECT_EQ(host.queued_calls, 0) << "a 1-byte buffer queues nothing";
    EXPECT_EQ(ctx.r2, 0u);

    ctx.r5 = 8;
    call(table.osAiSetNextBuffer_vexil);
    ASSERT_EQ(host.queued_calls, 1);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(host.samples), rdram + 0x10'0000);
    // The count is in 16-bit values, not bytes or frames: 8 bytes are 4 values.
    EXPECT_EQ(host.count, 4u);

    // The last bytes of guest memory are fine; a buffer that runs past them, or lies elsewhere, is not.
    ctx.r4 = 0x9FFF'FFF8;
    call(table.osAiSetNextBuffer_vexil);
    EXPECT_EQ(host.queued_calls, 2);
    ::testing::internal::CaptureStderr();
    // r5 is still 8. The first address runs 4 bytes past the end at 0xA0000000, the second lies
    // below guest memory, the third starts right at the end, and for the last one address plus
    // size overflows 32 bits.
    for (std::uint32_t address : {0x9FFF'FFFCu, 0x0000'1000u, 0xA000'0000u, 0xFFFF'FFFCu}) {
        ctx.r4 = address;
        call(table.osAiSetNextBuffer_vexil);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(host.queued_calls, 2);
    EXPECT_NE(said.find("[zanth] audio: buffer 0x9FFFFFFC of 8 bytes lies outside guest memory; dropped"),
              std::string::npos)
        << said;
}

// Time stands still, so nothing drains between queuing the buffer and asking for its length.
std::int64_t frozen_clock() {
    return 5'000'000'000;
}

// The runtime's callbacks wired to the host's audio output, as the program wires them.
const drovik::audio::callbacks_t output_callbacks{
    [](std::int16_t* samples, std::size_t count) { zanth::audio::queue_samples(samples, count); },
    [] { return static_cast<std::uint32_t>(zanth::audio::frames_remaining()); },
    [](std::uint32_t rate) { zanth::audio::set_frequency(rate); },
};

TEST_F(AudioBridgeTest, AGameBufferTravelsToTheAudioOutput) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("zanth-audio-bridge-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    zanth::settings::override_volume(100);
    zanth::audio::OutputSettings settings;
    settings.mute = true;
    settings.wav_path = folder / "bridge.wav";
    settings.clock_ns = &frozen_clock;
    zanth::audio::output().init(settings);
    drovik::audio::set_callbacks(output_callbacks);
    drovik::audio::init();

    ctx.r4 = 32000;
    call(table.osAiSetFrequency_vexil);
    for (std::uint32_t k = 0; k < 1000; ++k)
        vexil::guest::write_u32(rdram, 0x8020'0000u + 4 * k, 0x1234'5678u + k);
    ctx.r4 = 0x8020'0000u;
    ctx.r5 = 4000;
    call(table.osAiSetNextBuffer_vexil);
    call(table.osAiGetLength_vexil);
    // 1000 frames are 4000 bytes, less the lead of 32000 / 60 = 533.
    EXPECT_EQ(ctx.r2, 4000u - 533u);
    zanth::audio::output().finish_recording();
    zanth::audio::output().shutdown();

    std::ifstream in(settings.wav_path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The clean-up comes before the ASSERT below, which would leave the test and skip it.
    std::filesystem::remove_all(folder);
    zanth::settings::override_volume(-1);
    ASSERT_EQ(bytes.size(), 44u + 4000u);
    // Each guest word is one frame: its high half left, its low half right.
    EXPECT_EQ(bytes.substr(44, 8), std::string("\x34\x12\x78\x56\x34\x12\x79\x56", 8));
}

} // namespace audio_bridge_test
