// The draw-distance governor and the task budget: one governor step per measured load, the settling
// and stale measurements it drops, and the budget of a frame task as the game's buffers and hooks
// leave it in guest memory.
#include "gfx/dd_governor.h"
#include "gfx/dd_observer_hooks.h"
#include "gfx/draw_distance_budget.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/matrix_pool_count.h"
#include "tests/gfx/draw_distance_defaults.h"
#include "tests/gfx/kit/display_list_kit.h"
#include "tests/gfx/kit/hook_kit.h"

#include <gtest/gtest.h>

#include <mutex>

namespace dd_governor_test {

namespace dd = zanth::drawdist;

using DdGovernor = zanth_test::DrawDistanceTest;

// Captures standard output so that anything set_mode prints stays out of the test log.
void quietly_set_mode(const char* mode) {
    testing::internal::CaptureStdout();
    dd::set_mode(mode);
    testing::internal::GetCapturedStdout();
}

// Feeds one measurement as if it had begun under the current settings: passing the present
// generation keeps it from being dropped as stale. The governor lock is held for the step.
void step(float load, bool capped = false) {
    std::lock_guard<std::mutex> lock(dd::governor_lock());
    dd::governor_step(load, capped, dd::generation(), nullptr);
}

// Lets the three measurements after a settings change pass, at a load that changes nothing.
void settle() {
    // 0.75 lies in the band where the governor holds, so a step beyond the pending settling ones
    // leaves the factor as it is.
    for (int i = 0; i < 3; ++i) step(0.75f);
}

// Mode, factor in use (the ceiling stays the mode's), far plane achieved and base far plane seen.
void start(const char* mode, float in_use, float ratio, float base_far) {
    // The mode comes first because it sets the target that the next line compares with. Settling
    // comes last because settings changes make the governor drop the next three measurements, and
    // the step under test must not be one of them.
    quietly_set_mode(mode);
    if (in_use != dd::target()) dd::set_factor_in_use(in_use);
    dd::set_applied_ratio(ratio);
    dd::set_base_far_seen(base_far);
    settle();
}

TEST_F(DdGovernor, OneStepLowersFastHoldsOrClimbsByTheLoad) {
    // Rows worked through: 0.96 halves 4 to 2, and 0.90 takes a fifth off, 4 to 3.2. With a ratio
    // of 2.5 the halving starts from 2.5 and gives 1.25, although 4 was in use. A calm load
    // multiplies by 1.15: 3 becomes 3.45, 3.9 would be 4.485 but stops at the target 4, and 5.5
    // would be 6.325 but stops at 6 for a base far plane of 3000. The capped flag halves even at
    // load 0.10.
    const struct {
        const char* what;
        const char* mode;
        float in_use, ratio, base_far, load;
        bool capped;
        float new_in_use, new_ceiling;
        std::uint64_t panics, backoffs;
    } cases[] = {
        {"overload halves", "4x", 4, 4, 0, 0.96f, false, 2, 2, 1, 0},
        {"the scratch matrix halves at low load", "4x", 4, 4, 0, 0.10f, true, 2, 2, 1, 0},
        {"heavy load backs off", "4x", 4, 4, 0, 0.90f, false, 3.2f, 3.2f, 0, 1},
        {"halves what the far plane achieved", "4x", 4, 2.5f, 0, 0.96f, false, 1.25f, 1.25f, 1, 0},
        {"never below 1, no panic at 1", "2x", 1, 1, 0, 0.99f, false, 1, 1, 0, 0},
        {"middle load holds", "4x", 3, 4, 0, 0.75f, false, 3, 4, 0, 0},
        {"calm climbs 15 %", "4x", 3, 4, 0, 0.50f, false, 3.45f, 4, 0, 0},
        {"calm climbs up to the target", "4x", 3.9f, 4, 0, 0.50f, false, 4, 4, 0, 0},
        {"calm climbs up to the far limit", "full", 5.5f, 64, 3000, 0.50f, false, 6, 64, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.mode, c.in_use, c.ratio, c.base_far);
        // The counters run on from case to case, so each case compares differences.
        const std::uint64_t panics = dd::governor_stats().panics.load();
        const std::uint64_t backoffs = dd::governor_stats().backoffs.load();
        step(c.load, c.capped);
        EXPECT_FLOAT_EQ(dd::factor_in_use(), c.new_in_use);
        EXPECT_FLOAT_EQ(dd::ceiling(), c.new_ceiling);
        EXPECT_EQ(dd::governor_stats().panics.load() - panics, c.panics);
        EXPECT_EQ(dd::governor_stats().backoffs.load() - backoffs, c.backoffs);
        // The minimum also covers earlier cases, so it may lie below this case's result but not
        // above it.
        EXPECT_LE(dd::lowest_in_use(), c.new_in_use);
    }
}

TEST_F(DdGovernor, APanicLowersTheCeilingSoCalmTasksCannotClimbBack) {
    start("4x", 4, 4, 0);
    step(0.96f);
    // Five climbs of 15 % would take 2 to about 4.02, enough to reach the old ceiling of 4 again.
    // Staying at 2 therefore shows that the lowered ceiling holds.
    for (int i = 0; i < 5; ++i) step(0.5f);
    EXPECT_FLOAT_EQ(dd::factor_in_use(), 2);
    EXPECT_FLOAT_EQ(dd::ceiling(), 2);
}

TEST_F(DdGovernor, CalmTasksClimbToTheFarPlaneLimitAndStop) {
    start("full", 2, 64, 3000);
    // Each value is the one before times 1.15, starting from 2.
    const float expected[] = {2.3f, 2.645f, 3.04175f};
    for (float e : expected) {
        step(0.5f);
        EXPECT_NEAR(dd::factor_in_use(), e, 1e-4);
    }
    // From 3.04175 the fifth further step would give about 6.12 and is cut to 6. The remaining
    // steps check that the factor stays there, far below the mode's target of 64.
    for (int i = 0; i < 20; ++i) {
        step(0.5f);
        EXPECT_LE(dd::factor_in_use(), 6.0f);
    }
    EXPECT_FLOAT_EQ(dd::factor_in_use(), 6);
    EXPECT_FLOAT_EQ(dd::factor_cap(), 6);
    EXPECT_EQ(dd::headroom(), 1e30f);
}

TEST_F(DdGovernor, DropsThreeSettlingMeasurementsAndEveryStaleOne) {
    start("4x", 4, 4, 0);
    quietly_set_mode("2x");
    const std::uint64_t settling = dd::governor_stats().settle_dropped.load();
    // A load of 0.99 would halve the factor if it counted, so a factor still at 2 shows that all
    // three were dropped.
    for (int i = 0; i < 3; ++i) step(0.99f);
    EXPECT_EQ(dd::governor_stats().settle_dropped.load() - settling, 3u);
    EXPECT_FLOAT_EQ(dd::factor_in_use(), 2);

    // A measurement begun before a settings change is dropped, whatever its load.
    const std::uint64_t begun = dd::generation();
    // The factor is already 2, but setting it still counts as a settings change: the generation
    // moves past `begun` and the settling count returns to 3.
    dd::set_factor_in_use(2);
    const std::uint64_t stale = dd::governor_stats().stale_dropped.load();
    {
        // Calls the governor directly because step() would pass the current generation, which is
        // not stale.
        std::lock_guard<std::mutex> lock(dd::governor_lock());
        dd::governor_step(0.99f, true, begun, nullptr);
    }
    EXPECT_EQ(dd::governor_stats().stale_dropped.load() - stale, 1u);
    // A stale measurement is dropped without using up any of the three settling ones.
    EXPECT_EQ(dd::settle_count(), 3);
    EXPECT_FLOAT_EQ(dd::factor_in_use(), 2);

    settle();
    // The same load now takes effect: 2 is halved to 1.
    step(0.99f);
    EXPECT_FLOAT_EQ(dd::factor_in_use(), 1);
}

TEST_F(DdGovernor, TheLoadIsTheFullestBufferAgainstItsCapacityTimesTheMargin) {
    dd::TaskBudget b;
    b.dl_used = 100; // no capacity: no load
    b.vtx_used = 5;
    EXPECT_EQ(dd::task_load(b), 0.0f);
    b.dl_cap = 400;
    b.mtx_used = 250;
    b.mtx_cap = 500;
    b.reset_used = 300;
    b.reset_cap = 2000;
    // The display list gives 100/400 = 0.25, the matrices 250/500 = 0.5 and the resets 300/2000 =
    // 0.15, so the matrices decide. The vertices have no capacity and are left out.
    EXPECT_FLOAT_EQ(dd::task_load(b), 0.5f);
    dd::set_load_margin(0.5f);
    // The margin divides the load: 0.5 / 0.5 = 1.0.
    EXPECT_FLOAT_EQ(dd::task_load(b), 1.0f);
    dd::set_load_margin(1.0f);
}

TEST_F(DdGovernor, TheStatisticsLineBeginsWithTheSettings) {
    quietly_set_mode("full");
    dd::set_buffers_mode("bigger");
    const std::string text = dd::stats_text();
    // Only the start of the line is compared in full. The figures after it come from measurements,
    // so the later checks look for field names.
    EXPECT_EQ(text.rfind("mode=full buffers=bigger target=64.00 in_use=64.00 in_use_min=", 0), 0u) << text;
    EXPECT_NE(text.find(" ceiling=64.00 supported=1 far_seen="), std::string::npos) << text;
    EXPECT_NE(text.find(" stale_dropped="), std::string::npos) << text;
}

// The fake game's buffers: two display lists, their matrix pools, the scratch matrix, the mesh queue
// and the reset count.
constexpr std::uint32_t dl_bufs = 0x8020'1000;
constexpr std::uint32_t dl_buf_size = 0x8020'1010;
constexpr std::uint32_t mtx_pools = 0x8020'1020;
constexpr std::uint32_t scratch = 0x8020'1040;
constexpr std::uint32_t reset_count = 0x8020'1100;
constexpr std::uint32_t mesh_queue = 0x8021'0000;
// The two buffers, like the two pools, lie 0x10000 bytes apart. In a pool that is room for 1024
// slots of 64 bytes, so slot 300 of pool 0 does not run into pool 1.
constexpr std::uint32_t buffer0 = 0x8040'0000, buffer1 = 0x8041'0000;
constexpr std::uint32_t pool0 = 0x8050'0000, pool1 = 0x8051'0000;

class DdTaskBudget : public zanth_test::DrawDistanceTest {
protected:
    // The symbol table tells the code under test where the fake game keeps its variables, and the
    // words written here are what it finds there: two buffer pointers, one size shared by both
    // buffers, and two pool pointers.
    void SetUp() override {
        DrawDistanceTest::SetUp();
        symbols_.table.gDlBufs = dl_bufs;
        symbols_.table.gDlBufSize = dl_buf_size;
        symbols_.table.gMtxPools = mtx_pools;
        symbols_.table.gMtxScratch = scratch;
        symbols_.table.gMeshQueue = mesh_queue;
        symbols_.table.gMtxResetCount = reset_count;
        memory_.set_word(dl_bufs, buffer0);
        memory_.set_word(dl_bufs + 4, buffer1);
        memory_.set_word(dl_buf_size, 0x1000);
        memory_.set_word(mtx_pools, pool0);
        memory_.set_word(mtx_pools + 4, pool1);
    }

    // Drops the segment bits to get an offset into guest memory: 0x80410000 becomes 0x00410000.
    static std::uint32_t physical(std::uint32_t address) { return address & 0x3FFFFFF; }
    // A matrix takes 64 bytes, so slot 9 of pool 1 is at 0x80510240.
    static std::uint32_t slot(std::uint32_t pool, std::uint32_t n) { return pool + n * 64; }

    // A frame list in buffer 1: pool 1's slots 0 and 9, pool 0's slot 300 (another frame's), and the
    // scratch matrix when `capped`. Its size ends before a last load of slot 20.
    std::uint32_t frame_list(bool capped) {
        dl_kit::Assembler dl(memory_.rdram(), physical(buffer1));
        dl.modelview(slot(pool1, 0)).modelview(slot(pool1, 9)).modelview(slot(pool0, 300));
        if (capped) dl.modelview(scratch);
        dl.end();
        const std::uint32_t size = dl.here() - dl.start();
        // Lies past the returned size. If it were read, the matrix count would be 21 instead of
        // 10.
        dl.modelview(slot(pool1, 20));
        return size;
    }

    hook_kit::GuestMemory memory_;
    hook_kit::Symbols symbols_;
};

TEST_F(DdTaskBudget, AFrameTaskCountsItsPoolSlotsTheScratchMatrixAndTheHooksMarks) {
    const std::uint32_t size = frame_list(true);
    // 600 is above the queue's capacity of 512, so the count expected below is the capped one.
    memory_.set_word(mesh_queue + 6284, 600);
    memory_.set_word(mesh_queue + 7320, 40);
    memory_.set_word(reset_count, 77);
    vexil_context emit{};
    // Sign-extends the address as a 64-bit register holds it, 0xFFFFFFFF80210000. Other tests pass
    // it zero-extended, so the hook has to accept both forms.
    emit.r4 = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(mesh_queue)));
    // A nonzero r5 makes the blend count at offset 7320 count as well; with r5 at zero it is left
    // out.
    emit.r5 = 1;
    EXPECT_EQ(zanth::zanth_mesh_queue_emit(memory_.rdram(), &emit), 0);
    const std::uint32_t frame_ends = dd::frame_ends();
    EXPECT_EQ(zanth::zanth_gfx_frame_end(memory_.rdram(), &emit), 0);
    EXPECT_EQ(dd::frame_ends(), frame_ends + 1);

    dd::TaskBudget b;
    ASSERT_TRUE(dd::scan_task(memory_.rdram(), buffer1, size, b));
    EXPECT_EQ(b.dl_used, size);
    EXPECT_EQ(b.dl_cap, 0x1000u);
    // The count is the highest slot used plus one, 9 + 1, and looks at this frame's pool alone:
    // slot 300 of pool 0 does not raise it.
    EXPECT_EQ(b.mtx_used, 10u);
    EXPECT_EQ(b.mtx_cap, dd::matrix_capacity());
    EXPECT_TRUE(b.capped);
    EXPECT_EQ(b.queue_used, 512u);
    EXPECT_EQ(b.queue_cap, 512u);
    EXPECT_EQ(b.blend_used, 40u);
    EXPECT_EQ(b.blend_cap, 64u);
    EXPECT_EQ(b.reset_used, 77u);
    EXPECT_EQ(b.reset_cap, 2000u);

    // The marks were consumed: the next task sees only what came after.
    ASSERT_TRUE(dd::scan_task(memory_.rdram(), buffer1, size, b));
    EXPECT_EQ(b.queue_used, 0u);
    EXPECT_EQ(b.blend_used, 0u);
    EXPECT_EQ(b.reset_used, 0u);
}

TEST_F(DdTaskBudget, TheMeshQueueHookCountsOnlyTheGamesQueueOutsideTheItemPassesOwnRun) {
    memory_.set_word(mesh_queue + 6284, 30);
    memory_.set_word(mesh_queue + 7320, 90);
    vexil_context other{};
    // An address inside the structure but not its start: the hook must compare the whole address
    // and ignore this call.
    other.r4 = mesh_queue + 0x100;
    other.r5 = 1;
    zanth::zanth_mesh_queue_emit(memory_.rdram(), &other);
    vexil_context own{};
    own.r4 = mesh_queue;
    // The address is the right one this time, so the own-run flag alone keeps the call from
    // counting. It is cleared at once, or the last call of this test would be ignored too.
    dd::set_own_run(true);
    zanth::zanth_mesh_queue_emit(memory_.rdram(), &own);
    dd::set_own_run(false);
    dd::TaskBudget b;
    // The list's content does not matter here. Scanning a task at a buffer's start is how the test
    // collects the marks the hooks left.
    ASSERT_TRUE(dd::scan_task(memory_.rdram(), buffer0, 8, b));
    EXPECT_EQ(b.queue_used, 0u);

    vexil_context without_blend{};
    // r5 stays zero, so the 30 queue entries count while the 90 blend entries in memory do not.
    without_blend.r4 = mesh_queue;
    zanth::zanth_mesh_queue_emit(memory_.rdram(), &without_blend);
    ASSERT_TRUE(dd::scan_task(memory_.rdram(), buffer0, 8, b));
    EXPECT_EQ(b.queue_used, 30u);
    EXPECT_EQ(b.blend_used, 0u);
}

TEST_F(DdTaskBudget, ATaskOutsideTheGamesBuffersChangesNothing) {
    quietly_set_mode("4x");
    // The statistics text holds both settings and counters, so comparing it whole catches a change
    // in either.
    const std::string before = dd::stats_text();
    dd::TaskBudget b;
    // Eight bytes past the start of buffer 1: a task belongs to the game's buffers when it begins
    // exactly where one of them does.
    EXPECT_FALSE(dd::scan_task(memory_.rdram(), buffer1 + 8, 64, b));
    dd::budget_task(memory_.rdram(), buffer1 + 8, 64);
    EXPECT_EQ(dd::stats_text(), before);
}

TEST_F(DdTaskBudget, InOriginalModeTasksAreCountedButTheFactorNeverChanges) {
    quietly_set_mode("original");
    settle();
    // This list reaches the scratch matrix, which in an extended mode would halve the factor on
    // the first task.
    const std::uint32_t size = frame_list(true);
    const std::uint64_t tasks = dd::governor_stats().tasks.load();
    const std::uint64_t capped = dd::governor_stats().mtx_capped.load();
    for (int i = 0; i < 5; ++i) dd::budget_task(memory_.rdram(), buffer1, size);
    EXPECT_EQ(dd::governor_stats().tasks.load() - tasks, 5u);
    EXPECT_EQ(dd::governor_stats().mtx_capped.load() - capped, 5u);
    // A high-water mark may already be higher from earlier tasks, so this checks a lower bound:
    // slot 9 makes 10 matrices.
    EXPECT_GE(dd::governor_stats().mtx_hw.load(), 10u);
    EXPECT_FLOAT_EQ(dd::factor_in_use(), 1);
    EXPECT_EQ(dd::settle_count(), 0);
}

TEST_F(DdTaskBudget, AnExtendedFrameTaskThatReachedTheScratchMatrixHalvesTheFactor) {
    start("4x", 4, 4, 0);
    const std::uint32_t calm = frame_list(false);
    dd::budget_task(memory_.rdram(), buffer1, calm);
    // Low load would let the factor climb, but it is already at its target of 4.
    EXPECT_FLOAT_EQ(dd::factor_in_use(), 4);
    // Written over the calm list in the same buffer. Its size is taken again because the scratch
    // load makes it one command longer.
    const std::uint32_t capped = frame_list(true);
    dd::budget_task(memory_.rdram(), buffer1, capped);
    EXPECT_FLOAT_EQ(dd::factor_in_use(), 2);
}

TEST_F(DdTaskBudget, AGarbageBufferSizeCannotRunTheWalkPastTheConsolesMemory) {
    // The size claims almost 4 GB, so the scan can return only if the walk is bounded by something
    // other than this word. The capacity still reports the word as it stands.
    memory_.set_word(dl_buf_size, 0xFFFF'FFF0);
    memory_.set_word(dl_bufs + 4, 0x807F'FFF8); // a list at the very top wraps to the bottom
    dd::TaskBudget b;
    ASSERT_TRUE(dd::scan_task(memory_.rdram(), 0x807F'FFF8, 0xFFFF'FFF0, b));
    EXPECT_EQ(b.dl_cap, 0xFFFF'FFF0u);
}

} // namespace dd_governor_test
