/*
 * Checks the callbacks the runtime calls for signal-processor tasks, controller input and device
 * queries. The statistics are shared by the whole process, so the tests read a counter first and
 * compare against that value instead of expecting absolute numbers.
 */
#include "app/host_callbacks.h"

#include "host/frame_time.h"
#include "host/stats.h"
#include "runtime/os_task.h"

#include <gtest/gtest.h>

#include <string_view>

namespace host_callbacks_test {

TEST(HostCallbacks, OnlyAudioTasksReachTheGameLibrary) {
    OSTask task{};
    // Type 2 is the audio task type; the loop below tries types on both sides of it.
    task.type = 2;
    const std::uint64_t audio_before = zanth::stats().audio_tasks.load();
    EXPECT_EQ(zanth::run_rsp_task(&task), &zanth::run_audio_task);
    EXPECT_EQ(zanth::stats().audio_tasks.load(), audio_before + 1);

    const std::uint64_t unexpected_before = zanth::stats().unexpected_tasks.load();
    for (std::uint32_t type : {0u, 1u, 3u, 7u}) {
        task.type = type;
        // Capturing keeps whatever is reported about an unexpected task out of the test's output.
        testing::internal::CaptureStderr();
        EXPECT_EQ(zanth::run_rsp_task(&task), &zanth::run_null_task) << type;
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(zanth::stats().unexpected_tasks.load(), unexpected_before + 4);
    // The null task ignores its arguments here and returns 1, the same value run_audio_task gives
    // below.
    EXPECT_EQ(zanth::run_null_task(nullptr, 0), 1u);
}

TEST(HostCallbacks, AnAudioMicrocodeWithoutALibraryIsCountedAndStillEndsNormally) {
    const std::uint64_t before = zanth::stats().ucode_errors.load();
    testing::internal::CaptureStderr();
    EXPECT_EQ(zanth::run_audio_task(nullptr, 0x8010'0000u), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(zanth::stats().ucode_errors.load(), before + 1);
    // The message is expected only while fewer than five errors had been counted, since earlier
    // tests in the same process may already have raised the count.
    if (before < 5) {
        EXPECT_EQ(err, "[zanth] n_aspMain exited with reason 0\n");
    }
}

// The frame-time recorder sees every audio task the signal-processor thread runs, under the name "audio".
TEST(HostCallbacks, AnAudioTaskLeavesAnAudioSpanWhileARecordingRuns) {
    // The recording has to be running before the task, and stopping it hands back the spans
    // collected in between.
    ASSERT_TRUE(zanth::ftime::start_recording());
    testing::internal::CaptureStderr();
    zanth::run_audio_task(nullptr, 0x8010'0000u);
    testing::internal::GetCapturedStderr();
    const std::vector<zanth::ftime::Span> spans = zanth::ftime::stop_recording();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(std::string_view(spans[0].name), "audio");
    EXPECT_GE(spans[0].start_s, 0.0);
    EXPECT_GE(spans[0].duration_ms, 0.0);
}

TEST(HostCallbacks, PortZeroReadsAreCountedAndOtherPortsAnswerAsInputSays) {
    zanth::Stats& stats = zanth::stats();
    const std::uint64_t reads = stats.input_reads.load();
    const std::uint64_t active = zanth::input_nonzero_reads().load();
    // Starts with all bits set, so the 0 expected below proves that the call wrote the value.
    std::uint16_t buttons = 0xFFFF;
    float x = 1.0f;
    float y = 1.0f;
    EXPECT_TRUE(zanth::get_input(0, &buttons, &x, &y));
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(stats.input_reads.load(), reads + 1);
    // A read that finds nothing pressed counts as a read but not as a nonzero one.
    EXPECT_EQ(zanth::input_nonzero_reads().load(), active);

    EXPECT_FALSE(zanth::get_input(2, &buttons, &x, &y));
    // Port 2 is refused, and the refused read leaves the counter as it was.
    EXPECT_EQ(stats.input_reads.load(), reads + 1);

    EXPECT_EQ(zanth::get_device_info(0).device, 1u);
    EXPECT_EQ(zanth::get_device_info(3).device, 0u);
}

} // namespace host_callbacks_test
