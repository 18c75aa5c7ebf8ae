/*
 * Checks a scope timer and a text report on function tables. The timer measures from its
 * construction to the end of its scope, adds the nanoseconds to one counter, raises a second,
 * optional counter to the largest value seen, and leaves a named span in milliseconds if recording
 * is on. Recording is shared by the process, so start_recording and stop_recording must enclose
 * the timed scope. The report matches rom ranges to sections and totals their functions.
 */
#include "runtime/timed_section.h"

#include "host/frame_time.h"
#include "runtime/function_table_report.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace timed_section_test {

TEST(TimedSection, AddsItsTimeRaisesTheMaximumAndLeavesASpan) {
    // Starting at 1000 rather than 0 shows that the time is added and does not overwrite the
    // counter.
    zanth::Stats::Counter total{1000};
    zanth::Stats::Counter maximum{0};
    zanth::ftime::start_recording();
    {
        const zanth::TimedSection timed("erz", &total, &maximum);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::vector<zanth::ftime::Span> spans = zanth::ftime::stop_recording();
    const std::uint64_t first = total.load() - 1000;
    EXPECT_GE(first, 2'000'000u);
    EXPECT_EQ(maximum.load(), first);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_STREQ(spans[0].name, "erz");
    EXPECT_GE(spans[0].duration_ms, 2.0);

    // A shorter section adds to the total but leaves a larger maximum.
    maximum = 10'000'000'000u;
    { const zanth::TimedSection timed("erz", &total, &maximum); }
    EXPECT_GE(total.load(), 1000 + first);
    EXPECT_EQ(maximum.load(), 10'000'000'000u);
    const std::uint64_t before = total.load();
    { const zanth::TimedSection timed("dma", &total, nullptr); }
    EXPECT_GE(total.load(), before);
    EXPECT_TRUE(zanth::ftime::stop_recording().empty()) << "no spans are kept while nothing records";
}

TEST(FunctionTableReport, CountsTheFunctionsOfTheSectionsInsideEachRange) {
    const zanth::FunctionRecord funcs[3] = {};
    zanth::SectionRecord sections[] = {
        {0x1000, 0x80000400, 0x100, 0, funcs, 2, nullptr, 0, 0},
        {0x1800, 0x80000C00, 0x100, 0, funcs, 1, nullptr, 0, 1},
        {0x8000, 0x80200000, 0x100, 0, funcs, 3, nullptr, 0, 2},
    };
    // The third field is a length and the fourth a rom. The last range is 1 byte long, yet it
    // counts the overlay of 0x100 bytes, so a section belongs to the range its start lies in. Two
    // ranges hold code, with 2 + 1 + 3 = 6 functions.
    const zanth::RangeRecord ranges[] = {
        {0, 0, 0x1000, 0x1000, 0}, // both low sections
        {0, 0, 0x1000, 0x0, 0},    // ends where the first section begins
        {0, 0, 0x100, 0x20000, 0}, // no section
        {0, 0, 1, 0x8000, 0},      // the overlay
    };
    zanth::Payload payload{"us11", sections, 3, nullptr, 0, nullptr, ranges, 4};
    EXPECT_EQ(zanth::ctl::function_table_report(&payload), "table=4 with_code=2 funcs=6 seen=0 names=");
    payload.ranges = nullptr;
    EXPECT_EQ(zanth::ctl::function_table_report(&payload), "table=0");
    EXPECT_EQ(zanth::ctl::function_table_report(nullptr), "table=0");
    EXPECT_EQ(zanth::ctl::report_function_tables(), "table=0") << "no edition is active";
}

} // namespace timed_section_test
