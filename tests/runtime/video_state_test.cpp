/*
 * Tests the path from the video calls to the register values of a retrace. The latch tests fill a
 * VideoState by hand and pass it to latch_registers with the previous registers. The fixture tests
 * call the host entries through a guest context instead; these edit the next state, which
 * present_next_locked then makes current. Both records and the graphics action queue outlive a
 * single test, so the tests touch them under the events mutex or drain them first, and the order
 * of calls inside a test matters.
 */
#include "guest_scenario.h"
#include "runtime/event_threads.h"
#include "runtime/events.h"
#include "runtime/gfx_actions.h"
#include "runtime/guest_memory.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/video_entries.h"
#include "runtime/video_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <mutex>
#include <variant>

namespace video_state_test {

using drovik::ViRegisters;
using drovik::vi::VideoState;
namespace mode_record = drovik::vi::mode_record;

// A video-mode record held the way guest memory holds it: host-order 32-bit words.
struct ModeRecord {
    std::array<std::uint32_t, mode_record::size / 4> words{};
    ModeRecord() {
        set(mode_record::control, 0x3216);
        set(mode_record::width, 640);
        set(mode_record::burst, 0x0404'233A);
        set(mode_record::v_sync, 0x271);
        set(mode_record::h_sync, 0x0015'0C69);
        set(mode_record::leap, 0x0C6F'0C6E);
        set(mode_record::h_start, 0x0080'0300);
        set(mode_record::x_scale, 0x400);
        set(mode_record::v_current, 0x77);
        set(mode_record::origin, 1280);
        set(mode_record::y_scale, 0x800);
        set(mode_record::v_start, 0x005F'0239);
        set(mode_record::v_burst, 0x0009'026B);
        set(mode_record::v_intr, 2);
        // The second field's set differs, and is never read.
        set(mode_record::origin + 0x14, 0xDEAD);
        set(mode_record::y_scale + 0x14, 0xDEAD);
    }
    // Takes a byte offset and stores at the word that holds it, so offsets are expected to be
    // multiples of 4: offset 8 lands in words[2].
    void set(std::uint32_t offset, std::uint32_t value) { words[offset / 4] = value; }
    // Points into this object, and VideoState keeps the pointer rather than a copy, so the record
    // must outlive the state that uses it.
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(words.data()); }
};

TEST(VideoLatch, TakesTheModesRegistersWithTheFlagsApplied) {
    const ModeRecord mode;
    ViRegisters previous;
    // These differ from what the mode holds (0x77 for v_current), so the checks can tell a kept
    // register from one that was latched anew.
    previous.v_current = 0x55;
    previous.origin = 0x1234;

    struct Case {
        const char* what;
        std::uint32_t frame_buffer;
        std::uint32_t flags;
        std::uint32_t origin;
        std::uint32_t h_start;
        std::uint32_t y_scale;
    };
    // The origin is the frame buffer's physical address plus the mode's own origin: 0x8040'0000
    // and 1280 give 0x0040'0500, and the uncached 0xA010'0000 likewise loses its top bits. Black
    // only zeroes h_start. Switching the y-scale off zeroes y_scale and also drops the 1280 from
    // the origin.
    const Case cases[] = {
        {"plain", 0x8040'0000u, 0, 0x0040'0000u + 1280, 0x0080'0300, 0x800},
        {"uncached frame buffer", 0xA010'0000u, 0, 0x0010'0000u + 1280, 0x0080'0300, 0x800},
        {"black", 0x8040'0000u, drovik::vi::flag_black, 0x0040'0000u + 1280, 0, 0x800},
        {"y-scale off", 0x8040'0000u, drovik::vi::flag_y_scale_off, 0x0040'0000u, 0x0080'0300, 0},
        {"both", 0x8040'0000u, drovik::vi::flag_black | drovik::vi::flag_y_scale_off, 0x0040'0000u, 0, 0},
    };
    for (const Case& c : cases) {
        VideoState next;
        next.mode = mode.bytes();
        // Not the 0x3216 in the mode record, which shows that the status register comes from the
        // state's control word, where special features are applied.
        next.control = 0x3016;
        next.frame_buffer = c.frame_buffer;
        next.flags = c.flags;
        const ViRegisters latched = drovik::vi::latch_registers(next, previous);
        EXPECT_EQ(latched.status, 0x3016u) << c.what;
        EXPECT_EQ(latched.origin, c.origin) << c.what;
        EXPECT_EQ(latched.width, 640u) << c.what;
        EXPECT_EQ(latched.v_intr, 2u) << c.what;
        EXPECT_EQ(latched.v_current, 0x55u) << c.what << ": kept from the previous retrace";
        EXPECT_EQ(latched.burst, 0x0404'233Au) << c.what;
        EXPECT_EQ(latched.v_sync, 0x271u) << c.what;
        EXPECT_EQ(latched.h_sync, 0x0015'0C69u) << c.what;
        EXPECT_EQ(latched.leap, 0x0C6F'0C6Eu) << c.what;
        EXPECT_EQ(latched.h_start, c.h_start) << c.what;
        EXPECT_EQ(latched.v_start, 0x005F'0239u) << c.what;
        EXPECT_EQ(latched.v_burst, 0x0009'026Bu) << c.what;
        EXPECT_EQ(latched.x_scale, 0x400u) << c.what;
        EXPECT_EQ(latched.y_scale, c.y_scale) << c.what;
    }

    // A state whose mode was never set gives back the previous registers unchanged, even though a
    // frame buffer is present.
    VideoState no_mode;
    no_mode.frame_buffer = 0x8040'0000u;
    EXPECT_EQ(drovik::vi::latch_registers(no_mode, previous), previous);
}

TEST(VideoLatch, BuiltInModeShowsA320PixelFrame) {
    VideoState next;
    next.mode = drovik::vi::built_in_mode();
    next.control = drovik::vi::built_in_control;
    next.frame_buffer = 0x8070'0000u;
    const ViRegisters latched = drovik::vi::latch_registers(next, {});
    EXPECT_EQ(latched.status, 0x311Eu);
    // The built-in mode adds 640 to the physical address, which is twice its width of 320.
    EXPECT_EQ(latched.origin, 0x0070'0000u + 640);
    EXPECT_EQ(latched.width, 320u);
    EXPECT_EQ(latched.burst, 0x03E5'2239u);
    EXPECT_EQ(latched.v_sync, 525u);
    EXPECT_EQ(latched.h_sync, 0x0C15u);
    EXPECT_EQ(latched.leap, 0x0C15'0C15u);
    EXPECT_EQ(latched.h_start, 0x006C'02ECu);
    EXPECT_EQ(latched.x_scale, 0x200u);
    EXPECT_EQ(latched.y_scale, 0x400u);
    EXPECT_EQ(latched.v_start, 0x0025'01FFu);
    EXPECT_EQ(latched.v_burst, 0x000E'0204u);
    EXPECT_EQ(latched.v_intr, 2u);
}

TEST(VideoSpecialFeatures, EditTheControlWordBitByBitInOrder) {
    struct Case {
        std::uint32_t control;
        std::uint32_t features;
        std::uint32_t expected;
    };
    // Features work in pairs, the lower bit setting and the next one clearing: 0x01 sets 0x08 in
    // the control word and 0x02 clears it, so 0x03 ends with it clear. 0x40 sets 0x10000 and
    // clears 0x300, turning 0x311E into 0x1301E. 0x80 clears 0x10000 and takes the 0x300 bits from
    // the mode's control word, the third argument: 0x3216 supplies 0x200, giving 0x321E. With 0xC0
    // both steps run, in that order.
    const Case cases[] = {
        {0x3100, 0x01, 0x3108},  {0x3108, 0x02, 0x3100}, {0x3100, 0x03, 0x3100}, {0x3100, 0x04, 0x3104},
        {0x3104, 0x08, 0x3100},  {0x3100, 0x10, 0x3110}, {0x3110, 0x20, 0x3100}, {0x311E, 0x40, 0x1301E},
        {0x1301E, 0x80, 0x321E}, {0x311E, 0x00, 0x311E}, {0x311E, 0xC0, 0x321E},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drovik::vi::apply_special_features(c.control, c.features, 0x3216), c.expected)
            << std::hex << c.control << " with " << c.features;
    }
}

TEST(VideoEntriesTable, BindsTheVideoAndTaskEntries) {
    for (std::size_t index : {55, 60, 61, 62, 63, 64, 67}) {
        EXPECT_TRUE(vexil::host_function_bound(index)) << vexil::host_function_name(index);
    }
}

class VideoEntries : public ::testing::Test {
protected:
    // Arguments go into r4 to r6 sign-extended, as 32-bit values sit in 64-bit guest registers.
    // Those left out are written as 0, so nothing stays from an earlier call; an entry called
    // directly, without this helper, sees the registers as the last call left them.
    void call(vexil_host_function_t entry, std::uint32_t a0 = 0, std::uint32_t a1 = 0, std::uint32_t a2 = 0) {
        ctx.r4 = vexil::sign_extend(a0);
        ctx.r5 = vexil::sign_extend(a1);
        ctx.r6 = vexil::sign_extend(a2);
        entry(rdram, &ctx);
    }
    // Returns a copy, so the checks can read it after the lock is released.
    VideoState next() {
        std::lock_guard lock(drovik::events::events_mutex());
        return drovik::vi::next_state_locked();
    }
    // What a retrace does to the two records.
    void retrace() {
        // The functions ending in _locked do not take the mutex themselves here; the caller holds
        // it around the call.
        std::lock_guard lock(drovik::events::events_mutex());
        drovik::vi::present_next_locked();
    }

    std::uint8_t* rdram = guest_test::rdram();
    vexil_context ctx{};
    const vexil_host_table& table = vexil::host_function_table();
};

TEST_F(VideoEntries, EditTheNextStateWhichARetraceMakesCurrent) {
    constexpr std::uint32_t mode = 0x8024'0000u;
    vexil::guest::write_u32(rdram, mode + mode_record::control, 0x3216);
    call(table.osViSetMode_vexil, mode);
    call(table.osViSwapBuffer_vexil, 0x8040'0000u);
    call(table.osViBlack_vexil, 0x0100); // only the low byte counts: off
    EXPECT_EQ(next().flags & drovik::vi::flag_black, 0u);
    call(table.osViBlack_vexil, 1);
    vexil::set_y_scale_off_entry(rdram, &ctx); // a0 is still 1
    call(table.osViSetSpecialFeatures_vexil, 0x01);

    const VideoState edited = next();
    // The state holds a host pointer into guest memory, not a copy of the mode record.
    EXPECT_EQ(edited.mode, rdram + vexil::guest::offset(mode));
    // Setting the mode brought in its control word 0x3216, and feature 0x01 then added 0x08. The
    // mode has to be set first for this result.
    EXPECT_EQ(edited.control, 0x321Eu);
    EXPECT_EQ(edited.flags, drovik::vi::flag_black | drovik::vi::flag_y_scale_off);
    vexil::get_next_framebuffer_entry(rdram, &ctx);
    // The address comes back sign-extended, so 0x8040'0000 has its upper 32 bits set.
    EXPECT_EQ(ctx.r2, 0xFFFF'FFFF'8040'0000ull);
    call(table.osViGetCurrentFramebuffer_vexil);
    EXPECT_NE(ctx.r2, 0xFFFF'FFFF'8040'0000ull) << "shown only from the next retrace on";

    retrace();
    call(table.osViGetCurrentFramebuffer_vexil);
    EXPECT_EQ(ctx.r2, 0xFFFF'FFFF'8040'0000ull);
    EXPECT_EQ(next().frame_buffer, 0x8040'0000u) << "the next state starts as a copy of the shown one";
    // The state lives outside the fixture and would carry over to later tests: black is turned off
    // again, and feature 0x02 clears the bit that 0x01 set.
    call(table.osViBlack_vexil, 0);
    call(table.osViSetSpecialFeatures_vexil, 0x02);
    vexil::set_y_scale_off_entry(rdram, &ctx);
}

TEST_F(VideoEntries, ARetraceCountOf0CountsAs1) {
    call(table.osViSetEvent_vexil, 0x8030'0000u, 0x1111, 0);
    EXPECT_EQ(next().event_queue, 0x8030'0000u);
    EXPECT_EQ(next().event_message, 0x1111u);
    EXPECT_EQ(next().retrace_count, 1u);
    call(table.osViSetEvent_vexil, 0x8030'0000u, 0x2222, 3);
    EXPECT_EQ(next().retrace_count, 3u);
    // Replaces the queue address with 0, so that the test's address does not stay in the next
    // state.
    call(table.osViSetEvent_vexil, 0, 0, 1);
}

TEST_F(VideoEntries, OnlyGraphicsTasksReachTheGfxThreadAsCopies) {
    drovik::events::GfxAction action;
    // Empties the queue without waiting, since the timeout is 0. An action left from earlier would
    // otherwise be taken for the one this test sends.
    while (drovik::events::wait_gfx_action(action, 0)) {
    }
    constexpr std::uint32_t task = 0x8025'0000u;
    std::memset(rdram + vexil::guest::offset(task), 0, sizeof(OSTask));
    vexil::guest::write_u32(rdram, task, 2);
    call(table.osSpTaskStartGo_vexil, task);
    EXPECT_FALSE(drovik::events::wait_gfx_action(action, 0)) << "an audio task goes to the SP Task Thread";

    vexil::guest::write_u32(rdram, task, 1);
    // Byte offset 48 of the task record is data_ptr, as the last check shows; the word at offset 0
    // is the type.
    vexil::guest::write_u32(rdram, task + 48, 0x8026'0000u);
    call(table.osSpTaskStartGo_vexil, task);
    vexil::guest::write_u32(rdram, task + 48, 0); // the game may reuse its record at once
    ASSERT_TRUE(drovik::events::wait_gfx_action(action, 0));
    // Asserted rather than expected, because std::get throws when the action holds another
    // alternative.
    ASSERT_TRUE(std::holds_alternative<drovik::events::SpTaskAction>(action));
    EXPECT_EQ(std::get<drovik::events::SpTaskAction>(action).task.type, 1u);
    // Still the address from before the record was overwritten with 0, so the action carries its
    // own copy of the task.
    EXPECT_EQ(std::get<drovik::events::SpTaskAction>(action).task.data_ptr, 0x8026'0000u);
}

} // namespace video_state_test
