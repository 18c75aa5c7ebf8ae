// The frame-time measurement on injected sources: the report texts, the console word's replies, the
// sampler's stamps and spans on a clock that moves one 60 Hz frame per sample, and the CSV checked by
// an independent recomputation.
#include "diag/frame_time.h"
#include "diag/frame_time_report.h"
#include "host/frame_time.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace frame_time_test {

using zanth::ftime::FrameTime;
using zanth::ftime::RunFigures;
using zanth::ftime::SampleCounters;
using zanth::ftime::Sources;

// One sixtieth of a second rounded to whole nanoseconds.
constexpr std::uint64_t frame_ns = 16'666'667;
// 31 stamps enclose 30 intervals, which is the count the presented histogram has to show.
constexpr std::uint64_t samples = 31;

// Stamps are in seconds and begin at 1.0; count stamps give count - 1 intervals.
std::vector<double> evenly(std::size_t count, double interval_s) {
    std::vector<double> stamps;
    for (std::size_t k = 0; k < count; ++k) stamps.push_back(1.0 + static_cast<double>(k) * interval_s);
    return stamps;
}

// The rate is stamps over the measured seconds, 600 / 10.0 = 60.00, while the histogram counts the
// 599 intervals between them. Its key is the interval in half milliseconds, cut to a whole number:
// 16.67 ms gives 33.
TEST(FrameTimeReport, SixtyHertzStampsGiveSixtyFramesAndKey33) {
    const std::vector<double> stamps = evenly(600, 1.0 / 60.0);
    EXPECT_EQ(zanth::ftime::percentile_line(stamps, "presented", 10.0, 20.0),
              " presented_fps=60.00 presented_ms_p50=16.67 presented_ms_p95=16.67 presented_ms_p99=16.67 "
              "presented_ms_max=16.7 presented_over20ms=0 presented_over50ms=0 presented_over100ms=0");
    EXPECT_EQ(zanth::ftime::histogram(stamps, "presented"), " presented_hist=33:599");
}

TEST(FrameTimeReport, QuantilesTakeTheIndexRuleAndKeysStopAt600) {
    // Intervals (binary fractions of a second, so keys truncate exactly) of 7.8125, 15.625, 31.25,
    // 39.0625, 62.5 and 500 ms: m = 6, p50 at index 3, p95 and p99 at index 5.
    const std::vector<double> stamps = {0.0, 0.0078125, 0.0234375, 0.0546875, 0.09375, 0.15625, 0.65625};
    // Seven stamps over 2.0 s give 3.50 fps. The last argument sets the first limit and its label:
    // 62.5 and 500 ms lie over 40, and over 50 as well, but only 500 lies over 100.
    EXPECT_EQ(zanth::ftime::percentile_line(stamps, "game", 2.0, 40.0),
              " game_fps=3.50 game_ms_p50=39.06 game_ms_p95=500.00 game_ms_p99=500.00 game_ms_max=500.0 "
              "game_over40ms=2 game_over50ms=2 game_over100ms=1");
    // Doubling and cutting gives 7.8125 ms the key 15 and 39.0625 ms the key 78. The 500 ms
    // interval would give 1000 and is held at 600.
    EXPECT_EQ(zanth::ftime::histogram(stamps, "game"), " game_hist=15:1,31:1,62:1,78:1,125:1,600:1");
}

TEST(FrameTimeReport, FewerThanThreeStampsGiveOnlyTheirCount) {
    for (std::size_t count : {0u, 1u, 2u}) {
        const std::vector<double> stamps = evenly(count, 0.01);
        EXPECT_EQ(zanth::ftime::percentile_line(stamps, "composited", 1.0, 20.0),
                  " composited_n=" + std::to_string(count));
        EXPECT_EQ(zanth::ftime::histogram(stamps, "composited"), "");
    }
}

// Sources whose clock moves one frame per sampler pause and whose counters move on every read: the
// presents and composites each sample, the graphics tasks every second one.
class FrameTimeTest : public testing::Test {
protected:
    // The callbacks capture the fixture, and the sampler thread calls some of them, so a FrameTime
    // built from these sources must not outlive it.
    Sources sources(bool renderer_up) {
        Sources s;
        s.now_ns = [this] { return clock_.load(); };
        s.pause = [this] {
            // The sampler waits in its last pause until the stop.
            if (++pauses_ >= pause_limit_) {
                while (zanth::ftime::recording()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            clock_ += frame_step_;
        };
        s.counters = [this, renderer_up](bool renderer) {
            const std::uint64_t read = reads_++;
            SampleCounters c;
            // With the renderer down, the present and composite counts stay 0 and never yield a
            // stamp.
            c.renderer = renderer && renderer_up;
            c.composited = c.presented = c.renderer ? read : 0;
            c.gfx_tasks = read / 2;
            return c;
        };
        // Even calls return the start figures and odd calls the stop figures. That pairing holds
        // only if a refused start or stop takes none.
        s.take_figures = [this] { return figures_[figures_taken_++ % 2]; };
        s.reset_maxima = [this] { ++resets_; };
        s.ids_clock_name = [] { return "steady"; };
        s.shaders = [this]() -> std::optional<zanth::ftime::ShaderFigures> {
            if (!shaders_up_) return std::nullopt;
            return zanth::ftime::ShaderFigures{3, 2, 1, 4};
        };
        s.reply = [this](const std::string& text) { replies_.push_back(text); };
        return s;
    }

    // Splits off the first word as the console would and hands over the rest of the stream. Every
    // command sent this way must be accepted and answered exactly once, errors included.
    std::string run(FrameTime& measurement, const std::string& line) {
        std::istringstream stream(line);
        std::string word;
        stream >> word;
        replies_.clear();
        EXPECT_TRUE(measurement.handle_command(word, stream)) << line;
        EXPECT_EQ(replies_.size(), 1u) << line;
        return replies_.empty() ? std::string() : replies_.back();
    }

    void wait_for_samples() {
        while (pauses_.load() < samples) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Starts at 5 s and not at 0, so a time written without subtracting the start would show up in
    // the CSV checks.
    std::atomic<std::uint64_t> clock_{5'000'000'000};
    std::atomic<std::uint64_t> pauses_{0};
    // This and frame_step_ are plain values read by the sampler thread, so a test may change them
    // only before it sends ftime start.
    std::uint64_t pause_limit_ = samples;
    std::uint64_t frame_step_ = frame_ns;
    std::atomic<std::uint64_t> reads_{0};
    RunFigures figures_[2];
    int figures_taken_ = 0;
    int resets_ = 0;
    bool shaders_up_ = false;
    std::vector<std::string> replies_;
};

TEST_F(FrameTimeTest, WordsAnswerEveryMisuseAndAnEarlyStopGivesCounts) {
    FrameTime measurement(sources(false));
    std::istringstream none;
    // A word that is not its own returns false and is left to others, whereas a misused ftime is
    // accepted and answered with an error.
    EXPECT_FALSE(measurement.handle_command("latency", none));
    EXPECT_EQ(run(measurement, "ftime"), "err ftime start|stop|shaders");
    EXPECT_EQ(run(measurement, "ftime begin"), "err ftime start|stop|shaders");
    EXPECT_EQ(run(measurement, "ftime stop"), "err ftime not running");
    EXPECT_EQ(run(measurement, "ftime shaders"), "err ftime shaders: renderer not up");
    shaders_up_ = true;
    EXPECT_EQ(run(measurement, "ftime shaders"), "ok ftime shaders submitted=3 compiled=2 queued=1 threads=4");

    // Start figures, then stop figures a few frames of work later.
    figures_[0].ids = {10, 5000, 0, 900, 0, 0};
    figures_[0].erz_count = 7;
    figures_[0].erz_ns = 1'000'000;
    figures_[0].mem_bytes = 4096;
    figures_[0].dd_hook_calls = 5;
    // Copying first makes each total that is not changed below come out as a difference of zero.
    figures_[1] = figures_[0];
    // Totals are reported as stop minus start: 14 - 10 = 4 tasks, and (13000 - 5000) / 4 = 2000
    // ns, shown as 2.0 us. The maximum is taken as it stands, 3500 ns as 3.5 us, which is why a
    // start resets the maxima.
    figures_[1].ids = {14, 13000, 3500, 1700, 0, 0};
    figures_[1].erz_count = 9;
    figures_[1].erz_ns = 3'500'000;
    figures_[1].erz_max_ns = 2'000'000;
    figures_[1].dma_ns = 300'000;
    // The growth is cut to whole KiB, so the 5 extra bytes vanish and mem_kb is 10.
    figures_[1].mem_bytes = 4096 + 10 * 1024 + 5;
    figures_[1].dd_hook_calls = 12;
    figures_[1].dd_hook_max_ns = 4200;

    // The sampler is held in its very first pause and its step is zero, so only the test moves the
    // clock and the run lasts exactly 1.50 s.
    pause_limit_ = 1;
    frame_step_ = 0;
    EXPECT_EQ(run(measurement, "ftime start"), "ok ftime started");
    EXPECT_EQ(resets_, 1);
    EXPECT_EQ(run(measurement, "ftime start"), "err ftime already running");
    EXPECT_EQ(figures_taken_, 1) << "a refused start leaves the running one's figures alone";
    // Stopped at the sampler's first sample: every list is short of three stamps.
    clock_ += 1'500'000'000;
    EXPECT_EQ(run(measurement, "ftime stop"),
              "ok ftime seconds=1.50 presented_n=0 composited_n=0 game_n=0 ids_tasks=4 ids_walk_us_avg=2.0 "
              "ids_walk_us_max=3.5 ids_cpu_us_avg=0.0 ids_cpu_us_max=0.0 ids_hook_us_avg=0.2 ids_budget_clock=steady "
              "erz_n=2 erz_ms=2.5 erz_ms_max=2.00 dma_ms=0.3 mem_kb=10 dd_hook_us_per_task=0.00 dd_hook_us_max=4.2 "
              "dd_hook_calls=7 dd_task_us_avg=0.00 dd_task_us_max=0.0");
    EXPECT_EQ(run(measurement, "ftime stop"), "err ftime not running");
}

TEST_F(FrameTimeTest, SamplerStampsMovedCountersAndTheCsvAgreesWithTheReply) {
    // Declared before the FrameTime whose sampler thread changes it through the lambda's
    // reference, so it is destroyed later.
    std::uint64_t workloads = 0;
    Sources with_workloads = sources(true);
    with_workloads.workloads = [&] {
        const std::uint64_t n = workloads++;
        // Both values are running totals: each read adds one workload and 2000 us, which becomes a
        // span of 2.000 ms.
        return zanth::ftime::WorkloadCounters{n, n * 2000, 0};
    };
    FrameTime sampled(std::move(with_workloads));
    EXPECT_EQ(run(sampled, "ftime start"), "ok ftime started");
    wait_for_samples();
    // The sampler is now held in its last pause with 30 workload spans recorded, so this span
    // always lands at index 30, ahead of the final sample's.
    zanth::ftime::append_span({"send_dl", 0.25, 1.5});

    const std::filesystem::path folder = std::filesystem::path(ZANTH_BINARY_DIR) / "ftime_test_output";
    std::filesystem::create_directories(folder);
    const std::filesystem::path csv = folder / "out.csv";
    // A file left by an earlier run could otherwise pass the checks below.
    std::filesystem::remove(csv);
    // The trailing spaces must be trimmed from the path, because the file is opened below without
    // them.
    const std::string reply = run(sampled, "ftime stop " + csv.string() + "  ");
    EXPECT_NE(reply.find(" presented_fps=60.00 presented_ms_p50=16.67"), std::string::npos) << reply;
    // Counters start at read 0. Presents move at reads 1 to 31, giving 30 intervals; tasks move at
    // every even read from 2 to 30, giving 15 stamps and 14 intervals of 33.33 ms, key 66.
    EXPECT_NE(reply.find(" presented_hist=33:30 game_hist=66:14"), std::string::npos) << reply;

    std::ifstream in(csv);
    std::string first, line;
    std::getline(in, first);
    EXPECT_EQ(first, "kind,seconds");
    std::vector<std::string> spans;
    while (std::getline(in, line))
        if (line.rfind("span,", 0) == 0) spans.push_back(line);
    ASSERT_EQ(spans.size(), samples + 1) << "one workload per sample, and the appended span";
    // Each sample one workload of 2 ms ending at the sample.
    EXPECT_EQ(spans[0], "span,workload,0.014667,2.000");
    EXPECT_EQ(spans[samples - 1], "span,send_dl,0.250000,1.500");
    EXPECT_EQ(spans.back(), "span,workload,0.514667,2.000") << "the sample the stop waited for";

    std::string recomputed;
    char seconds[32];
    // 31 frames of 16666667 ns are 0.516666677 s; nine decimals pass every nanosecond on to the
    // script.
    std::snprintf(seconds, sizeof seconds, "%.9f", static_cast<double>(samples * frame_ns) / 1e9);
    ASSERT_EQ(zanth::platform::run_process_captured({"python3", ZANTH_FTIME_RECOMPUTE, csv.string(), seconds},
                                                    recomputed),
              0)
        << recomputed;
    while (!recomputed.empty() && recomputed.back() == '\n') recomputed.pop_back();
    // The script's output must appear word for word within the reply, so both sides have to round
    // and format alike.
    EXPECT_NE(reply.find(recomputed), std::string::npos) << reply << "\n" << recomputed;
}

} // namespace frame_time_test
