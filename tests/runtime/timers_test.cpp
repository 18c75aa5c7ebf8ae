#include "guest_scenario.h"

#include "runtime/count_register.h"
#include "runtime/external_messages.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/message_queue.h"
#include "runtime/timer_entries.h"
#include "runtime/timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace timers_test {

using guest_test::Guest;
using guest_test::timer_address;
namespace record = drovik::timer::timer_record;

std::atomic<std::uint64_t> fake_ns{0};
std::uint64_t fake_clock() {
    return fake_ns.load();
}

constexpr std::uint32_t no_message = 0xFFFF'FFFFu;
// 1 ms in counts.
constexpr std::uint64_t ms = 46'875;

// The test thread plays a guest thread against the process's one Timer Thread on a clock it moves by hand.
class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        fake_ns = 1'000'000'000'000;
        drovik::timer::use_clock(&fake_clock);
        const bool flags[drovik::message_kind_count] = {true, true, false, false, false, false, true};
        drovik::set_message_requeue_flags(flags);
        drovik::create_message_queue(rdram, queue, guest_test::message_array(0), 8);
        ctx.r29 = vexil::sign_extend(guest_test::stack_top(0));
        drovik::timer::start_thread(rdram);
    }
    void TearDown() override { drovik::timer::use_clock(&drovik::timer::steady_clock_ns); }

    void advance_counts(std::uint64_t counts) {
        // A microsecond more than the counts take, so truncation never leaves them short.
        fake_ns += counts * 1'000'000 / 46'875 + 1000;
        // Any action wakes the Timer Thread to look at the clock again; stopping a timer that is not
        // active changes nothing else.
        drovik::timer::stop_timer(timer_address(30));
    }

    // The next timer message that reaches the queue, or no_message after 5 s.
    std::uint32_t next_message() {
        if (!drovik::dequeue_guest_message(rdram, queue, guest_test::scratch_word(0), false)) {
            drovik::wait_for_external_message_timeout(rdram, 5000);
            if (!drovik::dequeue_guest_message(rdram, queue, guest_test::scratch_word(0), false)) {
                return no_message;
            }
        }
        return vexil::guest::read_u32(rdram, guest_test::scratch_word(0));
    }

    guest_test::Scenario scenario; // zeroes the records
    std::uint8_t* rdram = guest_test::rdram();
    std::uint32_t queue = guest_test::queue_address(0);
    vexil_context ctx{};
    Guest guest{rdram, &ctx};
};

TEST_F(Timers, CountRunsAt46875CountsPerMillisecondFromTheTimeBase) {
    fake_ns += 100'000;
    EXPECT_EQ(drovik::timer::get_count(), 4687u);
    EXPECT_EQ(guest.count_low(), 4687u);

    // osGetCount passes the low 32 bits zero-extended.
    fake_ns += 45'812'985'000 - 100'000;
    const std::uint64_t count = drovik::timer::get_count();
    ASSERT_GE(count, 0x8000'0000u);
    vexil::host_function_table().osGetCount_vexil(rdram, &ctx);
    EXPECT_EQ(ctx.r2, count & 0xFFFF'FFFFu);

    EXPECT_EQ(drovik::timer::host_time_of_count(46'875), drovik::timer::time_base_ns() + 1'000'000);
}

TEST_F(Timers, SetTimeMovesOnlyTheGamesTime) {
    fake_ns += 1'000'000;
    const std::uint64_t count = drovik::timer::get_count();
    ctx.r4 = 0;
    ctx.r5 = 1000;
    vexil::set_time_entry(rdram, &ctx);
    EXPECT_EQ(guest.time(), 1000u);
    fake_ns += 100'000;
    EXPECT_EQ(guest.time(), 1000u + 4687u);
    EXPECT_EQ(drovik::timer::get_count(), count + 4687u);
    vexil::write_count_entry(rdram, &ctx);
    EXPECT_EQ(drovik::timer::get_count(), count + 4687u);
}

TEST_F(Timers, TheRecordHoldsHost64BitValues) {
    const std::uint32_t t = timer_address(0);
    EXPECT_EQ(guest.set_timer(t, 10 * ms, 0x0000'0001'0000'0002ull, queue, 1), 0);
    EXPECT_EQ(guest.word(t + record::interval), 2u);
    EXPECT_EQ(guest.word(t + record::interval + 4), 1u);
    EXPECT_EQ(drovik::timer::read_host_u64(rdram, t + record::due), drovik::timer::get_count() + 10 * ms);
    EXPECT_EQ(guest.word(t + record::queue), queue);
    ctx.r4 = t;
    vexil::stop_timer_entry(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0u);
}

TEST_F(Timers, AOneShotTimerWithCountdown0FiresAtOnce) {
    guest.set_timer(timer_address(0), 0, 0, queue, 0x51);
    EXPECT_EQ(next_message(), 0x51u);
}

TEST_F(Timers, APeriodicTimerCountsEachPeriodFromTheMomentItFired) {
    const std::uint32_t t = timer_address(0);
    guest.set_timer(t, 0, ms, queue, 0x61);
    advance_counts(ms + 5 * ms);
    ASSERT_EQ(next_message(), 0x61u);
    // Five periods late, and the next one is a whole period from now: lateness adds up.
    const std::uint64_t due = drovik::timer::read_host_u64(rdram, t + record::due);
    EXPECT_EQ(due, drovik::timer::get_count() + ms);
    advance_counts(ms);
    EXPECT_EQ(next_message(), 0x61u);
    drovik::timer::stop_timer(t);
    // Nothing fired meanwhile: one more timer's message is the next to come.
    guest.set_timer(timer_address(1), ms, 0, queue, 0x62);
    advance_counts(2 * ms);
    EXPECT_EQ(next_message(), 0x62u);
}

TEST_F(Timers, TimersDueTogetherFireInAddressOrder) {
    guest.set_timer(timer_address(3), 2 * ms, 0, queue, 3);
    guest.set_timer(timer_address(1), 2 * ms, 0, queue, 1);
    guest.set_timer(timer_address(2), 2 * ms, 0, queue, 2);
    advance_counts(3 * ms);
    EXPECT_EQ(next_message(), 1u);
    EXPECT_EQ(next_message(), 2u);
    EXPECT_EQ(next_message(), 3u);
}

TEST_F(Timers, AStoppedTimerDoesNotFire) {
    guest.set_timer(timer_address(0), ms, ms, queue, 0x71);
    drovik::timer::stop_timer(timer_address(0));
    guest.set_timer(timer_address(1), 2 * ms, 0, queue, 0x72);
    advance_counts(3 * ms);
    EXPECT_EQ(next_message(), 0x72u);
}

TEST_F(Timers, SettingAnActiveTimerAgainReArmsIt) {
    const std::uint32_t t = timer_address(0);
    guest.set_timer(t, 100 * ms, 0, queue, 0x81);
    guest.set_timer(t, ms, 0, queue, 0x82);
    guest.set_timer(timer_address(1), 200 * ms, 0, queue, 0x83);
    advance_counts(2 * ms);
    EXPECT_EQ(next_message(), 0x82u);
    advance_counts(300 * ms);
    EXPECT_EQ(next_message(), 0x83u);
}

} // namespace timers_test
