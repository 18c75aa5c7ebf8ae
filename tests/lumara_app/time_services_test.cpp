/*
 * Checks a ring buffer of timings, a sleep-then-spin wait and a monotonic time stamp. The wait is
 * driven mostly through a fake clock, whose two callbacks advance a shared counter, so sleeps and
 * clock reads can be counted exactly. Sleep lengths feed a running estimate in seconds, while
 * clocks and deadlines are in nanoseconds. Where real clocks are used, the checks are bounds
 * rather than exact durations.
 */
#include "lumara/app/precise_sleep.h"
#include "lumara/app/profiling_timer.h"
#include "lumara/app/timestamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace time_services_test {

TEST(ProfilingTimer, RingWrapsAndAveragesOverEverySlot) {
    Lumara::ProfilingTimer timer(120);
    EXPECT_EQ(timer.getAverage(), 0.0);
    // The inclusive bound logs 121 values, 1.0 to 121.0, into 120 slots: one more than fits, so
    // the index wraps to 0 and then moves on to 1.
    for (int i = 0; i <= 120; ++i) timer.logValue(i + 1.0);
    EXPECT_EQ(timer.getIndex(), 1u);
    EXPECT_EQ(timer.getSize(), 120u);
    EXPECT_EQ(timer.getData()[0], 121.0); // the 121st value overwrote slot 0
    EXPECT_EQ(timer.getData()[1], 2.0);

    Lumara::ProfilingTimer sparse(4);
    sparse.logValue(6.0);
    EXPECT_EQ(sparse.getAverage(), 1.5); // the unfilled slots count as zeros
    sparse.clear();
    EXPECT_EQ(sparse.getIndex(), 0u);
    EXPECT_EQ(sparse.getAverage(), 0.0);
}

TEST(ProfilingTimer, LogsWhatWasAccumulated) {
    Lumara::ProfilingTimer timer(8);
    timer.start();
    timer.end();
    timer.start();
    timer.end();
    timer.log(); // both intervals
    timer.reset();
    // A log with nothing accumulated still takes a slot, so the index reaches 2.
    timer.log(); // nothing since the reset
    EXPECT_GE(timer.getData()[0], 0.0);
    EXPECT_EQ(timer.getData()[1], 0.0);
    EXPECT_EQ(timer.getIndex(), 2u);

    Lumara::ProfilingTimer frames(8);
    // No start() comes first: each call fills one slot, the first included.
    frames.logAndRestart();
    frames.logAndRestart();
    EXPECT_EQ(frames.getIndex(), 2u);
    EXPECT_GE(frames.getData()[0], 0.0);
    EXPECT_GE(frames.getData()[1], 0.0);
}

// A clock that moves only when read or slept on, so that the loop runs the same on any machine.
struct FakeTime {
    std::int64_t now = 1'000'000'000;
    std::int64_t sleep_ns = 100'000;
    int sleeps = 0;
    int reads = 0;

    void run(std::int64_t deadline, Lumara::SleepEstimate& estimate) {
        Lumara::sleepUntil(
            deadline, estimate,
            [this] {
                ++reads;
                // Each read moves the clock on by 1 ns; without that, a spin that never sleeps
                // would not reach its deadline.
                return now++;
            },
            [this] {
                ++sleeps;
                now += sleep_ns;
            });
    }
};

TEST(PreciseSleep, PastDeadlineReturnsAtOnce) {
    FakeTime time;
    Lumara::SleepEstimate estimate;
    time.run(time.now - 1, estimate);
    EXPECT_EQ(time.sleeps, 0);
    EXPECT_EQ(time.reads, 1);

    // The estimate belongs to the thread and may already hold samples from other tests, so the
    // count is compared with its earlier value, not with 1.
    const Lumara::SleepEstimate before = Lumara::threadSleepEstimate();
    Lumara::preciseSleepUntil(Lumara::steadyNanoseconds() - 1'000'000'000);
    EXPECT_EQ(Lumara::threadSleepEstimate().count, before.count);
}

TEST(PreciseSleep, BelowTheEstimateOnlySpins) {
    FakeTime time;
    Lumara::SleepEstimate estimate; // fresh: 100 microseconds
    const std::int64_t deadline = time.now + 50'000;
    time.run(deadline, estimate);
    EXPECT_EQ(time.sleeps, 0);
    EXPECT_GE(time.now, deadline);
}

TEST(PreciseSleep, SleepsWhileTimeRemainsAndLearnsTheirLength) {
    FakeTime time;
    time.sleep_ns = 150'000;
    Lumara::SleepEstimate estimate;
    const std::int64_t deadline = time.now + 2'000'000;
    time.run(deadline, estimate);
    EXPECT_GT(time.sleeps, 5);
    EXPECT_GE(time.now, deadline);
    // The starting state counts as one sample, and each sleep adds one more.
    EXPECT_EQ(estimate.count, 1u + static_cast<std::uint64_t>(time.sleeps));
    EXPECT_GT(estimate.mean, 0.0001);
    // The first 150 microsecond sleep joins the starting 100: mean 125, deviation about 35,
    // estimate about 196 microseconds.
    EXPECT_GT(estimate.estimate, estimate.mean);
}

TEST(PreciseSleep, DescheduledSleepsLeaveTheEstimateAlone) {
    FakeTime time;
    // 5 ms is fifty times the fresh estimate; sleeps this long are left out of the statistics, so
    // the count stays 1.
    time.sleep_ns = 5'000'000;
    Lumara::SleepEstimate estimate;
    time.run(time.now + 20'000'000, estimate);
    EXPECT_GT(time.sleeps, 0);
    EXPECT_EQ(estimate.count, 1u);
    EXPECT_EQ(estimate.estimate, 0.0001);
}

// The running statistics equal the two-pass mean and deviation of the samples, the starting
// state counting as one sample of 100 microseconds.
TEST(PreciseSleep, EstimateIsMeanPlusTwoDeviations) {
    const std::vector<double> samples = {0.00012, 0.00011, 0.0003, 0.00015, 0.0019};
    Lumara::SleepEstimate estimate;
    for (double s : samples) estimate.add(s);
    std::vector<double> all = {0.0001};
    all.insert(all.end(), samples.begin(), samples.end());
    double mean = 0.0;
    for (double s : all) mean += s;
    mean /= static_cast<double>(all.size());
    double squares = 0.0;
    for (double s : all) squares += (s - mean) * (s - mean);
    EXPECT_NEAR(estimate.mean, mean, 1e-15);
    // Dividing by one less than the count, here 5 for six samples, gives the sample deviation.
    EXPECT_NEAR(estimate.estimate, mean + 2.0 * std::sqrt(squares / static_cast<double>(all.size() - 1)),
                1e-15);
}

TEST(PreciseSleep, EachThreadKeepsItsOwnEstimate) {
    Lumara::threadSleepEstimate().add(0.0005);
    Lumara::SleepEstimate other;
    // The join comes before other is read, so the two threads never touch it at once.
    std::thread([&other] { other = Lumara::threadSleepEstimate(); }).join();
    EXPECT_EQ(other.count, 1u);
    EXPECT_EQ(other.estimate, 0.0001);
    EXPECT_GT(Lumara::threadSleepEstimate().count, 1u);
}

TEST(Timestamp, ElapsedTimeInThreeUnits) {
    Lumara::Timestamp stamp;
    // Moving the stamp back gives a known minimum age without waiting.
    stamp.nanoseconds -= 5'000'000'000; // taken five seconds ago
    const std::int64_t microseconds = stamp.elapsedMicroseconds();
    EXPECT_GE(microseconds, 5'000'000);
    EXPECT_GE(stamp.elapsedMilliseconds(), 5000.0);
    EXPECT_GE(stamp.elapsedSeconds(), 5.0);
    EXPECT_LE(Lumara::Timestamp::now().nanoseconds - Lumara::steadyNanoseconds(), 0);
}

} // namespace time_services_test
