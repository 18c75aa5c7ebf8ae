/*
 * Checks the table of host functions that guest code calls: the order and names of its entries,
 * that each is bound, and bound only once, and what the different kinds of entry leave in the
 * result registers. The tests fetch entries through table() and call them on a register file
 * filled by hand. Guest memory is null in each call, so the entries used here must work from
 * registers alone. fresh_context puts a marker in v0 and v1, which tells a register left alone
 * from one set to 0.
 */
#include "runtime/course_select_hook.h"
#include "runtime/draw_distance_hooks.h"
#include "runtime/host_table.h"
#include "runtime/ride_step_hooks.h"
#include "runtime/stubs.h"
#include "runtime/view_hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace host_table_test {

// Both halves are non-zero, so a write to just one half shows as well.
constexpr std::uint64_t untouched = 0x1234'5678'9ABC'DEF0ull;

// The other registers are zero, so an entry sees zero for each argument a test does not set.
vexil_context fresh_context() {
    vexil_context ctx{};
    ctx.r2 = untouched;
    ctx.r3 = untouched;
    return ctx;
}

const vexil_host_table& table() {
    return vexil::host_function_table();
}

TEST(HostTable, HoldsItsEntriesInTheFixedOrder) {
    // An added or dropped entry changes this count and shifts the names after it, which the
    // samples below pick up.
    EXPECT_EQ(vexil::host_function_count, 105u);
    struct Case {
        std::size_t index;
        const char* name;
    };
    const Case cases[] = {
        {0, "__ll_div_vexil"},
        {19, "__ull_rem_vexil"},
        {23, "osCartRomInit_vexil"},
        {50, "osSendMesg_vexil"},
        {68, "osVirtualToPhysical_vexil"},
        {75, "osInvalICache_vexil"},
        {76, "zanth_ai_get_status"},
        {84, "zanth_erz_unpack"},
        {100, "zanth_world_find_item"},
        {101, "get_function"},
        {102, "pause_self"},
        {104, "do_break"},
    };
    for (const Case& c : cases) EXPECT_STREQ(vexil::host_function_name(c.index), c.name) << c.index;
    EXPECT_EQ(VEXIL_HOST_INDEX_osSendMesg_vexil, 50);
    // Reads the struct as a flat array of pointers. The index constants are usable only while the
    // members are pointers without gaps and stand in the same order as the constants.
    EXPECT_EQ(reinterpret_cast<const void* const*>(&table())[VEXIL_HOST_INDEX_osVirtualToPhysical_vexil],
              reinterpret_cast<const void*>(table().osVirtualToPhysical_vexil));
}

// The runtime library is linked whole, and its areas bind every entry: none is left to its guard.
TEST(HostTable, BindsEveryEntry) {
    for (std::size_t index = 0; index < vexil::host_function_count; ++index)
        EXPECT_TRUE(vexil::host_function_bound(index)) << vexil::host_function_name(index);
}

// Plays an installed hook. Its 7 and its answer of 1 differ from the marker and from the default
// answer of 0.
std::int32_t answer_one(std::uint8_t*, vexil_context* ctx) {
    ctx->r2 = 7;
    return 1;
}

// The view entries, the course-select entry and the draw-distance entries answer 0 (the game's own
// routines run) until the subsystems above install their hooks, then pass the hooks' answers on.
TEST(HostTable, HookEntriesCallTheInstalledHooksAndOtherwiseLetTheGameRun) {
    // The last round shows that installing null takes a hook out again, and it leaves no hook
    // behind for later tests.
    for (bool installed : {false, true, false}) {
        // The five install calls take twelve hooks in all, one for each entry in the list below. A
        // new hook entry needs both an install argument and a place in that list.
        zanth::view_hooks::install(installed ? answer_one : nullptr, installed ? answer_one : nullptr);
        zanth::course_select_hook::install(installed ? answer_one : nullptr);
        const vexil_host_hook_t hook = installed ? answer_one : nullptr;
        zanth::draw_distance_hooks::install(hook, hook, hook, hook);
        zanth::draw_distance_hooks::install_world_hooks(hook, hook, hook);
        zanth::ride_step_hooks::install(hook, hook);
        for (vexil_host_hook_t entry :
             {table().zanth_view_set_frustum, table().zanth_widen_cull_planes, table().zanth_unlock_course,
              table().zanth_mesh_queue_emit, table().zanth_mem_alloc, table().zanth_gfx_alloc_mtx,
              table().zanth_gfx_frame_end, table().zanth_world_draw_items,
              table().zanth_world_set_visibility_in_box, table().zanth_world_find_item,
              table().zanth_ride_step_begin, table().zanth_ride_step_end}) {
            vexil_context ctx = fresh_context();
            EXPECT_EQ(entry(nullptr, &ctx), installed ? 1 : 0);
            // Without a hook v0 must stay as it was, since the game's own routine then runs with
            // these registers.
            EXPECT_EQ(ctx.r2, installed ? 7u : untouched);
        }
    }
}

// Fetching the table's own pointer means the entry is already bound, so even binding the same
// function again must be refused.
void bind_twice() {
    vexil::bind_host_function(&vexil_host_table::__ll_div_vexil, table().__ll_div_vexil);
}

TEST(HostTableDeathTest, BindingAnEntryTwiceIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(bind_twice(), ::testing::ExitedWithCode(1),
                "Host function `__ll_div_vexil` was bound twice\\.");
}

// Register images of the 64-bit routines: operands as a0:a1 and a2:a3, the result as v0 and v1.
TEST(HostTable, IntegerEntriesReadRegisterPairsAndSignExtendBothResultHalves) {
    using Entry = vexil_host_function_t vexil_host_table::*;
    struct Case {
        // A pointer to member, so that a row names an entry and the loop looks it up in the table.
        Entry entry;
        std::uint64_t a0, a1, a2, a3;
        std::uint64_t v0, v1;
    };
    // The upper word of a small negative operand, and also either half of an all-ones result.
    const std::uint64_t ones = ~0ull;
    // Signed division truncates toward zero, so -7 / 2 gives -3, not -4. In the remainder rows a
    // divisor of 2^48 exceeds the dividend, which comes back whole, while 2^44 cuts the upper word
    // 0x1234 to 0x234. Division by zero gives -1 for a dividend of 5, 1 for -5 and all ones when
    // unsigned; the remainder by zero is the dividend. The lowest 64-bit value divided by -1 stays
    // itself, as its negation does not fit.
    const Case cases[] = {
        // -7 / 2 = -3.
        {&vexil_host_table::__ll_div_vexil, ones, 0xFFFF'FFFF'FFFF'FFF9ull, 0, 2, ones,
         0xFFFF'FFFF'FFFF'FFFDull},
        // Only the low halves of a1 and a3 count.
        {&vexil_host_table::__ll_div_vexil, 0, 0xDEAD'BEEF'0000'0064ull, 0, 0xFFFF'FFFF'0000'000Aull, 0, 10},
        // (2^32 + 1)^2 keeps its low 64 bits: 2^33 + 1.
        {&vexil_host_table::__ll_mul_vexil, 1, 1, 1, 1, 2, 1},
        {&vexil_host_table::__ll_mul_vexil, 0, 0x8000'0000u, 0, 2, 1, 0},
        {&vexil_host_table::__ull_div_vexil, ones, ones, 0, 2, 0x7FFF'FFFFu, ones},
        {&vexil_host_table::__ull_div_vexil, 0, 0x8000'0000u, 0, 1, 0, 0xFFFF'FFFF'8000'0000ull},
        {&vexil_host_table::__ull_rem_vexil, ones, ones, 0, 10, 0, 5},
        {&vexil_host_table::__ull_rem_vexil, 0x1234u, 0x5678u, 0x1'0000u, 0, 0x1234u, 0x5678u},
        {&vexil_host_table::__ull_rem_vexil, 0x1234u, 0x5678u, 0x1000u, 0, 0x234u, 0x5678u},
        // Defined results where the console's routines would trap.
        {&vexil_host_table::__ll_div_vexil, 0, 5, 0, 0, ones, ones},
        {&vexil_host_table::__ll_div_vexil, ones, 0xFFFF'FFFF'FFFF'FFFBull, 0, 0, 0, 1},
        {&vexil_host_table::__ll_div_vexil, 0xFFFF'FFFF'8000'0000ull, 0, ones, ones, 0xFFFF'FFFF'8000'0000ull,
         0},
        {&vexil_host_table::__ull_div_vexil, 0, 5, 0, 0, ones, ones},
        {&vexil_host_table::__ull_rem_vexil, 0x1234u, 0x5678u, 0, 0, 0x1234u, 0x5678u},
    };
    for (const Case& c : cases) {
        // Both result registers begin as the marker, so an entry that writes only v0 fails on v1.
        vexil_context ctx = fresh_context();
        ctx.r4 = c.a0;
        ctx.r5 = c.a1;
        ctx.r6 = c.a2;
        ctx.r7 = c.a3;
        (table().*c.entry)(nullptr, &ctx);
        EXPECT_EQ(ctx.r2, c.v0) << std::hex << c.a0 << ':' << c.a1 << " op " << c.a2 << ':' << c.a3;
        EXPECT_EQ(ctx.r3, c.v1) << std::hex << c.a0 << ':' << c.a1 << " op " << c.a2 << ':' << c.a3;
    }
}

TEST(HostTable, QuietEntriesLeaveV0AsTheCallerLeftIt) {
    const vexil_host_function_t entries[] = {
        table().__osDisableInt_vexil, table().__osRestoreInt_vexil,       table().osCreateViManager_vexil,
        table().osInitialize_vexil,   table().osInvalDCache_vexil,        table().osSetIntMask_vexil,
        table().osSpTaskLoad_vexil,   table().osSpTaskYield_vexil,        table().osViSetXScale_vexil,
        table().osViSetYScale_vexil,  table().osWritebackDCacheAll_vexil, table().osWritebackDCache_vexil,
        table().osInvalICache_vexil,
    };
    for (vexil_host_function_t entry : entries) {
        vexil_context ctx = fresh_context();
        // The scale entries take a float, which the MIPS calling convention passes in f12. It is
        // set before the copy so that both images hold it.
        ctx.f12.fl = 1.5f;
        const vexil_context before = ctx;
        entry(nullptr, &ctx);
        // Compares the whole register file, so these entries may not change any register, not only
        // v0.
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
    }
    // These two do write v0: the marker has to become 0.
    for (vexil_host_function_t entry : {table().__osSetFpcCsr_vexil, table().osSpTaskYielded_vexil}) {
        vexil_context ctx = fresh_context();
        entry(nullptr, &ctx);
        EXPECT_EQ(ctx.r2, 0u);
    }
}

TEST(HostTable, VirtualToPhysicalEntryZeroExtendsItsResult) {
    struct Case {
        std::uint64_t a0;
        std::uint64_t v0;
    };
    // Addresses from 0x80000000 to 0xBFFFFFFF lose their top three bits, so 0xA0001234 becomes
    // 0x1234 and 0xBFFFFFFF becomes 0x1FFFFFFF. Those below or above that range pass through. The
    // 0xC0000000 rows show the zero extension, as a signed result would have ones in its upper
    // half.
    const Case cases[] = {
        {0xFFFF'FFFF'8000'1234ull, 0x0000'1234u},
        {0xFFFF'FFFF'A000'1234ull, 0x0000'1234u},
        {0xFFFF'FFFF'C000'1234ull, 0xC000'1234u},
        {0x0000'1234u, 0x0000'1234u},
        {0xFFFF'FFFF'9FFF'FFFFull, 0x1FFF'FFFFu},
        {0xFFFF'FFFF'BFFF'FFFFull, 0x1FFF'FFFFu},
        {0x7FFF'FFFFu, 0x7FFF'FFFFu},
        {0xFFFF'FFFF'8000'0000ull, 0u},
        {0xFFFF'FFFF'C000'0000ull, 0xC000'0000u},
    };
    for (const Case& c : cases) {
        vexil_context ctx = fresh_context();
        ctx.r4 = c.a0;
        table().osVirtualToPhysical_vexil(nullptr, &ctx);
        EXPECT_EQ(ctx.r2, c.v0) << std::hex << c.a0;
    }
}

// Counts matches that do not overlap, resuming each search behind the last one. The searched text
// must not be empty, or the search would never move on.
std::size_t count_lines(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

TEST(HostTable, StubsNameThemselvesThreeTimesAndAlwaysGiveTheirResult) {
    testing::internal::CaptureStderr();
    // Five rounds go past the limit of three notices, so the last two must be silent and still set
    // v0. Each stub keeps its own count, as the calls alternate and both reach three.
    for (int i = 0; i < 5; ++i) {
        vexil_context ctx = fresh_context();
        table().__osCheckPackId_vexil(nullptr, &ctx);
        EXPECT_EQ(ctx.r2, 1u);
        ctx = fresh_context();
        // Called directly, not through the table. It announces itself under its console name.
        vexil::stubs::os_cont_get_init_data(nullptr, &ctx);
        EXPECT_EQ(ctx.r2, 0u);
    }
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines(output, "[zanth] stub __osCheckPackId called\n"), 3u);
    EXPECT_EQ(count_lines(output, "[zanth] stub __osContGetInitData called\n"), 3u);
}

TEST(HostTable, EveryStubGivesItsFixedResult) {
    struct Case {
        vexil_host_function_t entry;
        const char* name;
        std::uint64_t v0;
    };
    // The names are those the stubs print, without the _vexil ending of the table's members.
    const Case cases[] = {
        {table().__osContAddressCrc_vexil, "__osContAddressCrc", 0},
        {table().__osContRamRead_vexil, "__osContRamRead", 1},
        {table().__osContRamWrite_vexil, "__osContRamWrite", 1},
        {table().__osEnqueueThread_vexil, "__osEnqueueThread", 0},
        {table().__osPfsRWInode_vexil, "__osPfsRWInode", 1},
        {table().__osPfsSelectBank_vexil, "__osPfsSelectBank", 1},
        {table().__osPiCreateAccessQueue_vexil, "__osPiCreateAccessQueue", 0},
        {table().__osPopThread_vexil, "__osPopThread", 0},
        {table().__osRepairPackId_vexil, "__osRepairPackId", 1},
        {table().__osSiCreateAccessQueue_vexil, "__osSiCreateAccessQueue", 0},
        {table().__osTimerInterrupt_vexil, "__osTimerInterrupt", 0},
        {table().__osViSwapContext_vexil, "__osViSwapContext", 0},
    };
    for (const Case& c : cases) {
        // Capturing anew for each case ties the output to one entry. Each is called once here,
        // well within its three notices, so exactly one line is expected.
        testing::internal::CaptureStderr();
        vexil_context ctx = fresh_context();
        c.entry(nullptr, &ctx);
        const std::string output = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ctx.r2, c.v0) << c.name;
        // The fixed result is a single word, so v1 has to keep the marker.
        EXPECT_EQ(ctx.r3, untouched) << c.name;
        EXPECT_EQ(output, std::string("[zanth] stub ") + c.name + " called\n");
    }
}

} // namespace host_table_test
