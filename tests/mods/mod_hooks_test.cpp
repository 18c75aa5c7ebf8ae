// Hooks and events with native functions standing in for mod code: every hook and callback starts
// from the caller's registers, none of their changes survive, load order decides who runs first,
// nesting restores each level, the hook-return exports read the hooked function's result, and a
// number past the table ends the process.
#include "mods/mod_events.h"
#include "mods/mod_exports.h"
#include "mods/mod_hooks.h"
#include "mods/mod_manager.h"
#include "runtime/mod_exports.h"
#include "tests/mods/manual_settle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace mod_hooks_test {

using vexil::mods::FunctionRef;

// What the test's mod functions saw, in calling order.
struct Seen {
    // Usually one letter, so that order() can join the labels into a short string. The nesting
    // test uses longer labels and reads the entries by position.
    std::string who;
    std::uint64_t r2, r4;
};
// Mod functions are plain function pointers and can't carry state of their own, so they report
// through this global. It has no lock, which is why the threaded test records its results
// elsewhere.
std::vector<Seen> seen;

// The letter is a template argument, so each one yields a separate function with its own label. It
// records before it clobbers: a change that leaked would appear in the next function's record or
// in the caller's registers.
template <char Name> void record_and_clobber(std::uint8_t*, vexil_context* ctx) {
    seen.push_back({std::string(1, Name), ctx->r2, ctx->r4});
    ctx->r2 = 0xBAD2;
    ctx->r4 = 0xBAD4;
    ctx->f0.u64 = 0xBADF;
}

// Hook slots and events live in tables outside the fixture, so each test sizes them itself and
// TearDown empties them.
class HooksAndEvents : public testing::Test {
protected:
    void SetUp() override {
        seen.clear();
        // Whole register files are compared with memcmp later, so every byte starts out defined,
        // not just the registers set below.
        std::memset(&ctx, 0, sizeof ctx);
        ctx.r2 = 22;
        ctx.r4 = 44;
        ctx.f0.d = 1.5;
    }
    void TearDown() override {
        vexil::mods::clear_hooks();
        vexil::mods::clear_event_callbacks();
    }
    // Three opened mods whose load order is third, first, second by index: 2, 0, 1.
    void open_three(vexil::mods::ModManager& manager) {
        // The index follows the order of adding: "first" is 0, "second" 1 and "third" 2. Hooks
        // name their mod by this index, whatever the load order is.
        for (const char* id : {"first", "second", "third"}) {
            vexil::mods::ModManifest manifest;
            manifest.mod_id = id;
            manager.add_opened_mod(std::move(manifest), {}, {0}, {}, {});
        }
        manager.load_mods_config();
        // Moving "third" to position 0 pushes the other two back without swapping them, which
        // gives the order 2, 0, 1.
        manager.set_mod_index("", "third", 0);
    }
    std::string order() const {
        std::string names;
        for (const Seen& s : seen) names += s.who;
        return names;
    }

    vexil_context ctx{};
};

TEST_F(HooksAndEvents, AnEmptySlotOrEventLeavesTheRegistersAlone) {
    vexil::mods::resize_hook_slots(2);
    vexil::mods::resize_events(1);
    vexil_context before = ctx;
    // Slot 1 is the last valid one of two. Guest memory can be null because nothing called here
    // touches it.
    vexil::mods::run_hook(nullptr, &ctx, 1);
    vexil::mods::vexil_trigger_event(nullptr, &ctx, 0);
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
    EXPECT_EQ(vexil::mods::saved_hook_context(), nullptr) << "nothing stays on the stack";
}

TEST_F(HooksAndEvents, EachHookAndCallbackSeesTheCallersRegistersAndChangesNothing) {
    vexil::mods::resize_hook_slots(1);
    // Both hooks belong to mod 0 and share a slot, so they run in the order they were added.
    vexil::mods::add_hook(0, 0, {record_and_clobber<'a'>});
    vexil::mods::add_hook(0, 0, {record_and_clobber<'b'>});
    vexil::mods::resize_events(3);
    vexil::mods::add_event_callback(2, 0, {record_and_clobber<'c'>});
    vexil::mods::add_event_callback(2, 0, {record_and_clobber<'d'>});
    const vexil_context before = ctx;

    vexil::mods::run_hook(nullptr, &ctx, 0);
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
    vexil::mods::vexil_trigger_event(nullptr, &ctx, 2);
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
    ASSERT_EQ(order(), "abcd");
    // "b" and "d" run after functions that wrote 0xBAD2 and 0xBAD4, yet they must see 22 and 44.
    // The registers are therefore restored between functions, not just at the end.
    for (const Seen& s : seen) {
        EXPECT_EQ(s.r2, 22u) << s.who;
        EXPECT_EQ(s.r4, 44u) << s.who;
    }
}

TEST_F(HooksAndEvents, LoadOrderRunsEntryHooksAndCallbacksForwardAndReturnHooksBackward) {
    mod_test::ManualSettle settle;
    vexil::mods::ModManager manager(settle);
    open_three(manager);
    vexil::mods::resize_hook_slots(2);
    // Slot 1 becomes a return slot while slot 0 stays an entry slot. The flag has to be set before
    // sorting, which picks the direction from it.
    vexil::mods::set_hook_slot_return(1, true);
    vexil::mods::resize_events(1);
    // Registered by index 0, 1, 2: mods "first", "second", "third".
    vexil::mods::add_hook(0, 0, {record_and_clobber<'f'>});
    vexil::mods::add_hook(0, 1, {record_and_clobber<'s'>});
    vexil::mods::add_hook(0, 2, {record_and_clobber<'t'>});
    vexil::mods::add_hook(1, 0, {record_and_clobber<'f'>});
    vexil::mods::add_hook(1, 1, {record_and_clobber<'s'>});
    vexil::mods::add_hook(1, 2, {record_and_clobber<'t'>});
    // Added as s, t, f, so neither the order of adding ("stf") nor the order of index ("fst")
    // could pass for the load order "tfs".
    vexil::mods::add_event_callback(0, 1, {record_and_clobber<'s'>});
    vexil::mods::add_event_callback(0, 2, {record_and_clobber<'t'>});
    vexil::mods::add_event_callback(0, 0, {record_and_clobber<'f'>});
    // Running a hook or an event takes no manager, so the order has to be settled here, after
    // everything has been added.
    vexil::mods::sort_hooks(manager);
    vexil::mods::sort_event_callbacks(manager);

    vexil::mods::run_hook(nullptr, &ctx, 0);
    EXPECT_EQ(order(), "tfs") << "entry: load order";
    seen.clear();
    vexil::mods::run_hook(nullptr, &ctx, 1);
    EXPECT_EQ(order(), "sft") << "return: load order reversed";
    seen.clear();
    vexil::mods::vexil_trigger_event(nullptr, &ctx, 0);
    EXPECT_EQ(order(), "tfs");
}

// A hook that runs a hooked function of its own (slot 1) and an event (0), then reads its own
// hooked function's result.
void nesting_hook(std::uint8_t* rdram, vexil_context* ctx) {
    seen.push_back({"outer", ctx->r2, ctx->r4});
    // A separate register file stands in for the inner function's caller. Its r2 of 7 differs from
    // the outer 22, so each later reading shows whose result it came from.
    vexil_context inner = *ctx;
    inner.r2 = 7;
    inner.r4 = 8;
    vexil::mods::run_hook(rdram, &inner, 1);
    vexil::mods::vexil_trigger_event(rdram, &inner, 0);
    // Both calls ran inner_hook, which overwrites r2. Finding 7 and 8 here shows that each
    // restored the registers it was given.
    seen.push_back({"inner after", inner.r2, inner.r4});
    // The reader uses the innermost saved context. The inner hook's context is gone by now, so
    // this gives the outer function's 22.
    vexil::overlays::find_export("vexilhook_get_return_s32")(rdram, ctx);
    seen.push_back({"outer result", ctx->r2, ctx->r4});
}

// Serves both as the hook in slot 1 and as the callback of event 0. The reader replaces r2 with
// the saved result, so the entry shows which context was on top at that moment.
void inner_hook(std::uint8_t* rdram, vexil_context* ctx) {
    vexil::overlays::find_export("vexilhook_get_return_s32")(rdram, ctx);
    seen.push_back({"inner result", ctx->r2, ctx->r4});
    ctx->r2 = 0xBAD;
}

TEST_F(HooksAndEvents, NestedHooksAndEventsEachRestoreTheirOwnCaller) {
    // The hooks call what find_export returns without checking it for null, so the exports must be
    // registered before any hook runs.
    vexil::mods::register_hook_exports();
    vexil::mods::resize_hook_slots(2);
    vexil::mods::set_hook_slot_return(0, true);
    vexil::mods::set_hook_slot_return(1, true);
    vexil::mods::add_hook(0, 0, {nesting_hook});
    vexil::mods::add_hook(1, 0, {inner_hook});
    vexil::mods::resize_events(1);
    vexil::mods::add_event_callback(0, 0, {inner_hook});
    const vexil_context before = ctx;
    vexil::mods::run_hook(nullptr, &ctx, 0);
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
    // In order: the outer hook's entry, the inner hook, the event callback, the inner registers
    // afterwards, and the outer result. The event was triggered with r2 at 7, yet its callback
    // reads 22, because an event doesn't replace the result that readers see.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1].r2, 7u) << "the inner hook reads the inner function's result";
    EXPECT_EQ(seen[2].r2, 22u) << "a callback inside a hook reads the enclosing hook's result";
    EXPECT_EQ(seen[3].r2, 7u);
    EXPECT_EQ(seen[3].r4, 8u);
    EXPECT_EQ(seen[4].r2, 22u) << "the outer hook reads its own function's result again";
    EXPECT_EQ(vexil::mods::saved_hook_context(), nullptr);
}

// A return hook that calls one result reader and keeps what it wrote.
vexil_context reader_output;
// The hook's signature has no room for a parameter, so the test sets the export's name here before
// each run.
const char* reader_name = nullptr;
// Fills the registers that come before hi with 0x77 bytes, so whatever the reader doesn't write
// keeps that pattern. The reader is unaffected by the fill, since it takes the result from the
// saved context. The copy is needed because run_hook discards the hook's registers.
void read_result(std::uint8_t* rdram, vexil_context* ctx) {
    std::memset(ctx, 0x77, offsetof(vexil_context, hi));
    vexil::overlays::find_export(reader_name)(rdram, ctx);
    reader_output = *ctx;
}

TEST_F(HooksAndEvents, ResultReadersWidenTheSavedResultLikeTheGuest) {
    vexil::mods::register_hook_exports();
    vexil::mods::resize_hook_slots(1);
    vexil::mods::set_hook_slot_return(0, true);
    vexil::mods::add_hook(0, 0, {read_result});
    const std::uint64_t fill = 0x7777'7777'7777'7777ull;
    // Each reader takes the low bits of its width and ignores the rest. 32-bit results are
    // sign-extended even when unsigned, while u16 and u8 are zero-extended: 0xFFFF'8000 gives
    // 0x8000 as u16. The 64-bit readers treat r2 and r3 as two 32-bit halves and sign-extend each,
    // so 0x1'0000'0002 becomes 2 and 0xFFFF'FFFF becomes all ones. The others leave r3 at the
    // fill.
    const struct {
        const char* reader;
        std::uint64_t r2, r3, expect_r2, expect_r3;
    } cases[] = {
        {"vexilhook_get_return_s32", 0x1'8000'0000ull, 0, 0xFFFF'FFFF'8000'0000ull, fill},
        {"vexilhook_get_return_u32", 0x8000'0000ull, 0, 0xFFFF'FFFF'8000'0000ull, fill},
        {"vexilhook_get_return_ptr", 0x8012'3450ull, 0, 0xFFFF'FFFF'8012'3450ull, fill},
        {"vexilhook_get_return_s16", 0x8000, 0, 0xFFFF'FFFF'FFFF'8000ull, fill},
        {"vexilhook_get_return_u16", 0xFFFF'8000ull, 0, 0x8000, fill},
        {"vexilhook_get_return_s8", 0x180, 0, 0xFFFF'FFFF'FFFF'FF80ull, fill},
        {"vexilhook_get_return_u8", 0x1FF, 0, 0xFF, fill},
        {"vexilhook_get_return_s64", 0x8000'0001ull, 0x7FFF'FFFFull, 0xFFFF'FFFF'8000'0001ull, 0x7FFF'FFFF},
        {"vexilhook_get_return_u64", 0x1'0000'0002ull, 0xFFFF'FFFFull, 2, ~std::uint64_t{0}},
    };
    for (const auto& c : cases) {
        reader_name = c.reader;
        ctx.r2 = c.r2;
        ctx.r3 = c.r3;
        vexil::mods::run_hook(nullptr, &ctx, 0);
        EXPECT_EQ(reader_output.r2, c.expect_r2) << c.reader;
        EXPECT_EQ(reader_output.r3, c.expect_r3) << c.reader;
        // This covers the high bits as well: the reader narrows its own copy, not the value the
        // caller gets back.
        EXPECT_EQ(ctx.r2, c.r2) << "the hooked function's result stays";
    }

    // A double result held as two halves in f0 and f1: both low words come over bit for bit.
    ctx.f0.u64 = 0x1111'1111'3FF8'0000ull;
    ctx.f1.u64 = 0x2222'2222'0000'0001ull;
    reader_name = "vexilhook_get_return_double";
    vexil::mods::run_hook(nullptr, &ctx, 0);
    // The low word is replaced and the high word keeps the hook's own 0x7777'7777. The 0x1111'1111
    // above the saved half does not come along.
    EXPECT_EQ(reader_output.f0.u64, 0x7777'7777'3FF8'0000ull);
    EXPECT_EQ(reader_output.f1.u64, 0x7777'7777'0000'0001ull);
    reader_name = "vexilhook_get_return_float";
    vexil::mods::run_hook(nullptr, &ctx, 0);
    EXPECT_EQ(reader_output.f0.u64, 0x7777'7777'3FF8'0000ull);
    EXPECT_EQ(reader_output.f1.u64, fill) << "a float is f0 alone";
}

TEST_F(HooksAndEvents, ResultReadersOutsideAnyHookLeaveTheRegistersAlone) {
    vexil::mods::register_hook_exports();
    // With no hook running there is no saved result, so the readers must return without writing
    // anything, not even a zero.
    const vexil_context before = ctx;
    for (const char* reader : {"vexilhook_get_return_s32", "vexilhook_get_return_u64",
                               "vexilhook_get_return_double", "vexilhook_get_return_u8"}) {
        vexil::overlays::find_export(reader)(nullptr, &ctx);
    }
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
}

// run_hook throws away the hook's register changes, so the value read needs another way out. One
// variable per thread lets the threads report without a lock.
thread_local std::uint64_t thread_result = 0;
void read_into_thread(std::uint8_t* rdram, vexil_context* ctx) {
    vexil::overlays::find_export("vexilhook_get_return_s32")(rdram, ctx);
    thread_result = ctx->r2;
}

TEST_F(HooksAndEvents, HooksOnSeveralThreadsEachReadTheirOwnFunctionsResult) {
    vexil::mods::register_hook_exports();
    vexil::mods::resize_hook_slots(1);
    vexil::mods::set_hook_slot_return(0, true);
    // The tables are filled before the threads start, and the threads do nothing but run the slot.
    vexil::mods::add_hook(0, 0, {read_into_thread});
    // Each thread counts in its own element, so the counters need no lock. The vector is read
    // after all threads have been joined.
    std::vector<std::uint64_t> wrong(4, 0);
    std::vector<std::thread> threads;
    for (std::uint64_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([t, &wrong] {
            for (std::uint64_t i = 0; i < 2000; ++i) {
                vexil_context own{};
                // The values of different threads never overlap: thread 1 uses 100000 to 101999
                // and thread 2 starts at 200000. A result taken from another thread would
                // therefore always be noticed.
                own.r2 = t * 100000 + i;
                vexil::mods::run_hook(nullptr, &own, 0);
                // Checks two things: that the hook read this thread's result, and that run_hook
                // put r2 back after the reader had written to it.
                if (thread_result != t * 100000 + i || own.r2 != t * 100000 + i) ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<std::uint64_t>(4, 0));
}

TEST_F(HooksAndEvents, TablesIgnoreEntriesOutsideThemAndResizeToExactCounts) {
    vexil::mods::resize_hook_slots(3);
    // Three slots are numbered 0 to 2, so 3 is the first one outside. The null function and the
    // flag for slot 9 must be ignored in the same way, without growing the table or ending the
    // process.
    vexil::mods::add_hook(3, 0, {record_and_clobber<'x'>});
    vexil::mods::add_hook(1, 0, {nullptr});
    vexil::mods::set_hook_slot_return(9, true);
    vexil::mods::resize_events(2);
    vexil::mods::add_event_callback(2, 0, {record_and_clobber<'y'>});
    vexil::mods::run_hook(nullptr, &ctx, 1);
    EXPECT_EQ(order(), "");
    // Slot 2 exists here, so this hook is accepted. Shrinking to two slots drops it, and growing
    // back to three must not revive it.
    vexil::mods::add_hook(2, 0, {record_and_clobber<'z'>});
    vexil::mods::resize_hook_slots(2);
    EXPECT_EQ(vexil::mods::hook_slot_count(), 2u);
    vexil::mods::resize_hook_slots(3);
    vexil::mods::run_hook(nullptr, &ctx, 2);
    EXPECT_EQ(order(), "") << "a dropped slot comes back empty";
}

using HooksAndEventsDeathTest = HooksAndEvents;

// The out-of-range line goes to standard output; the dying child sends it to standard error, where
// the death test reads.
void run_hook_seen_on_stderr(vexil_context* ctx, std::uint64_t slot) {
    // Both descriptors now lead to standard error. This runs in the death test's child process, so
    // the parent's standard output stays as it was.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    vexil::mods::run_hook(nullptr, ctx, slot);
}

void trigger_event_seen_on_stderr(vexil_context* ctx, std::uint32_t event) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    vexil::mods::vexil_trigger_event(nullptr, ctx, event);
}

// Each EXPECT_EXIT runs its statement in a child process, so one test can watch several exits
// while the parent's tables stay unchanged. The number used is the table's size, the first one out
// of range.
TEST_F(HooksAndEventsDeathTest, ASlotOrEventPastTheTableEndsTheProcess) {
    vexil::mods::resize_hook_slots(2);
    vexil::mods::resize_events(3);
    EXPECT_EXIT(run_hook_seen_on_stderr(&ctx, 2), testing::ExitedWithCode(1),
                "Hook slot 2 triggered, but only 2 hook slots have been registered!\n(.|\n)*"
                "Encountered an error with loaded mods: hook slot out of bounds(.|\n)*"
                "Exiting with exit status '1'\\. Function run_hook, at file libvexil/src/mod_hooks:");
    EXPECT_EXIT(
        trigger_event_seen_on_stderr(&ctx, 3), testing::ExitedWithCode(1),
        "Event 3 triggered, but only 3 events have been registered!\n(.|\n)*"
        "Encountered an error with loaded mods: event index out of bounds(.|\n)*"
        "Exiting with exit status '1'\\. Function vexil_trigger_event, at file libvexil/src/mod_events:");
    // Clearing the callbacks also brings the event count to 0. The largest 32-bit number must be
    // printed unsigned, as 4294967295 and not as -1.
    vexil::mods::clear_event_callbacks();
    EXPECT_EXIT(trigger_event_seen_on_stderr(&ctx, 0xFFFF'FFFFu), testing::ExitedWithCode(1),
                "Event 4294967295 triggered, but only 0 events have been registered!");
}

} // namespace mod_hooks_test
