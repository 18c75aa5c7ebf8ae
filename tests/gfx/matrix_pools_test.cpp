// The enlarged matrix pools on the kit's fake main heap: the room check's first-fit placements, which
// pool is enlarged and what is logged, the test switches, the matrices handed out per frame, and the
// heap report.
#include "gfx/draw_distance_settings.h"
#include "gfx/main_heap.h"
#include "gfx/matrix_pool_count.h"
#include "gfx/matrix_pools.h"
#include "runtime/draw_distance_hooks.h"
#include "tests/gfx/draw_distance_defaults.h"
#include "tests/gfx/kit/hook_kit.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace matrix_pools_test {

namespace dd = zanth::drawdist;
using namespace hook_kit;

// Start of the single free block that boot gives the main heap.
constexpr std::uint32_t big_block = 0x8060'0000;
constexpr std::uint32_t other_heap = 0x8023'0000;

// Takes the place of the process environment for MatrixPools. Fill it before boot, which builds a
// new MatrixPools around fake_getenv.
std::map<std::string, std::string> environment;

const char* fake_getenv(const char* name) {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
}

// The hooks are plain function pointers and cannot carry an object, so the two functions below
// reach the pools under test through this pointer. It must be set before the fake game allocates
// anything.
dd::MatrixPools* current = nullptr;

std::int32_t current_mem_alloc(std::uint8_t* rdram, vexil_context* ctx) {
    return current->mem_alloc(rdram, ctx);
}

std::int32_t current_alloc_mtx(std::uint8_t* rdram, vexil_context* ctx) {
    return current->alloc_mtx(rdram, ctx);
}

// Each request takes 36 bytes more than its pool: 32036 for the game's 32000 and 131108 for the
// enlarged 131072. The left_ values are the largest block remaining after all pools are placed. In
// the first row 300000 - 2 x 131108 = 37784 would hold both, yet it is refused because the game's
// pools would leave 235928. A bound of -1 sets no limit, and a bound equal to the request already
// refuses it.
TEST(MainHeapRoom, FirstFitPlacementsOfTheGamesAndTheEnlargedPools) {
    const struct {
        const char* what;
        std::vector<std::uint32_t> free;
        std::int64_t bound;
        std::uint32_t pools;
        bool fits;
        std::uint32_t left_game, left_enlarged;
    } cases[] = {
        {"too small for two enlarged pools", {300000}, -1, 2, false, 235928, 37784},
        {"the first block holds both exactly", {262216, 500000}, -1, 2, true, 500000, 500000},
        {"enough left beyond 768 KiB", {1572864}, -1, 2, true, 1508792, 1310648},
        {"one pool", {131108, 40000}, -1, 1, false, 99072, 40000},
        {"the game's pools do not fit", {60000}, -1, 2, false, 0, 0},
        {"the bound refuses the enlarged request", {1572864}, 131108, 2, false, 1508792, 0},
        {"a bound of 0 refuses everything", {1572864}, 0, 1, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const dd::RoomCheck check = dd::pools_fit(c.free, c.bound, c.pools, 8);
        EXPECT_EQ(check.fits, c.fits);
        EXPECT_EQ(check.left_game, c.left_game);
        EXPECT_EQ(check.left_enlarged, c.left_enlarged);
    }
}

class MatrixPools : public zanth_test::DrawDistanceTest {
protected:
    // The enlarged count, the buffers mode and the hooks are global, so each test sets them anew.
    // The hooks go in last, once the fake heap and symbols are ready.
    void SetUp() override {
        DrawDistanceTest::SetUp();
        environment.clear();
        use_fake_heap(symbols_.table);
        dd::set_enlarged_matrix_count(0);
        dd::set_buffers_mode("bigger");
        quietly_set_mode("2x");
        memory_.set_word(mtx_count_address, 0);
        memory_.set_word(frame_index_address, 0);
        zanth::draw_distance_hooks::install(nullptr, &current_mem_alloc, &current_alloc_mtx, nullptr);
    }
    void TearDown() override {
        // The hooks are removed before current is cleared, so no allocation can reach a null
        // pointer.
        zanth::draw_distance_hooks::install(nullptr, nullptr, nullptr, nullptr);
        current = nullptr;
        dd::set_enlarged_matrix_count(0);
        DrawDistanceTest::TearDown();
    }

    static void quietly_set_mode(const char* mode) {
        testing::internal::CaptureStdout();
        dd::set_mode(mode);
        testing::internal::GetCapturedStdout();
    }

    // Boots the fake game's pools with the environment as it stands; what was logged.
    std::string boot(std::uint32_t heap_bytes, std::int32_t failed = -1) {
        // Each boot starts over: a fresh heap, an enlarged count of 0 and a new MatrixPools with
        // its own counters. Capturing starts only after that, so the returned log covers just the
        // pool set-up.
        make_heap(memory_, main_heap_address, failed, {{big_block, heap_bytes}});
        dd::set_enlarged_matrix_count(0);
        pools_ = std::make_unique<dd::MatrixPools>(&fake_getenv);
        current = pools_.get();
        testing::internal::CaptureStdout();
        set_up_pools(memory_);
        return testing::internal::GetCapturedStdout();
    }

    std::uint32_t pool(int n) const { return memory_.word(mtx_pools_address + 4 * n); }
    // Reads the free size from the big block itself, which works as long as the block stays at the
    // same address while allocations shrink it.
    std::uint32_t heap_free() const { return memory_.word(big_block + 20); }

    GuestMemory memory_;
    Symbols symbols_;
    std::unique_ptr<dd::MatrixPools> pools_;
};

TEST_F(MatrixPools, ARoomyHeapGetsBothPoolsEnlarged) {
    // 1572864 - 2 x 131108 leaves 1310648, above the 768 KiB mark, so both pools grow to 2048
    // matrices of 64 bytes.
    const std::string log = boot(1572864);
    EXPECT_EQ(dd::enlarged_matrix_count(), 2048u);
    EXPECT_EQ(heap_free(), 1572864u - 2 * 131108u);
    char line[400];
    // The pool addresses come from guest memory, since the test does not fix where in the block
    // the heap places them.
    std::snprintf(
        line, sizeof line,
        "[zanth] draw distance: matrix pool 0: 2048 matrices (131072 bytes) at 0x%08X; heap free 1572864 "
        "-> 1441756 bytes, largest block 1572864 -> 1441756\n"
        "[zanth] draw distance: matrix pool 1: 2048 matrices (131072 bytes) at 0x%08X; heap free 1441756 "
        "-> 1310648 bytes, largest block 1441756 -> 1310648\n",
        pool(0), pool(1));
    EXPECT_EQ(log, line);
    EXPECT_EQ(pool(0) % 8, 0u);
}

TEST_F(MatrixPools, AHeapTooSmallForBothWarnsForPoolZeroAndLeavesPoolOneQuiet) {
    const std::string log = boot(300000);
    EXPECT_EQ(log,
              "[zanth] draw distance: WARNING no room for a 131072-byte matrix pool 0: the game's 32000\n");
    // Both pools fall back to the game's size of 500 x 64 = 32000 bytes. The exact log comparison
    // above also shows that pool 1 added no second warning.
    EXPECT_EQ(heap_free(), 300000u - 2 * 32036u);
    EXPECT_NE(pool(1), 0u);
    EXPECT_EQ(dd::enlarged_matrix_count(), 0u);
}

TEST_F(MatrixPools, ThePoolFailTestAndTheBuffersModeKeepTheGamesPools) {
    // The number picks which enlarged pool fails. With 2, pool 0 is already enlarged but the count
    // must stay 0: frames alternate between the pools, and 2048 matrices would overrun pool 1.
    environment["ZANTH_DD_POOL_FAIL"] = "2";
    std::string log = boot(1572864);
    EXPECT_NE(log.find("matrix pool 0: 2048 matrices (131072 bytes)"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING no room for a 131072-byte matrix pool 1: the game's 32000\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(heap_free(), 1572864u - 131108u - 32036u);
    EXPECT_EQ(dd::enlarged_matrix_count(), 0u);

    environment["ZANTH_DD_POOL_FAIL"] = "1";
    log = boot(1572864);
    EXPECT_EQ(log,
              "[zanth] draw distance: WARNING no room for a 131072-byte matrix pool 0: the game's 32000\n");

    for (const char* way : {"nopool", "original"}) {
        SCOPED_TRACE(way);
        // Each pass clears the environment and sets the mode again, so only one of the two
        // switches is active at a time.
        environment.clear();
        if (std::string(way) == "nopool") environment["ZANTH_DD_NOPOOL"] = "1";
        dd::set_buffers_mode(std::string(way) == "original" ? "original" : "bigger");
        EXPECT_EQ(boot(1572864), "");
        EXPECT_EQ(heap_free(), 1572864u - 2 * 32036u);
        EXPECT_EQ(dd::enlarged_matrix_count(), 0u);
    }
}

TEST_F(MatrixPools, TheHeapTestViewFeedsTheRoomCheck) {
    // The list replaces the real free blocks in the room check and takes decimal and hex: 0x7A120
    // is 500000, so this is the exact-fit row of the table above.
    environment["ZANTH_DD_HEAP_FREE"] = "262216,0x7A120";
    EXPECT_EQ(boot(1572864).find("WARNING"), std::string::npos);
    EXPECT_EQ(dd::enlarged_matrix_count(), 2048u);

    environment["ZANTH_DD_HEAP_FREE"] = "300000,";
    EXPECT_EQ(boot(1572864),
              "[zanth] draw distance: WARNING no room for a 131072-byte matrix pool 0: the game's 32000\n");
    // The view of 300000 bytes refuses the enlarged pools but still holds the game's two, so no
    // view failure is counted.
    EXPECT_EQ(pools_->view_failures(), 0u);
    EXPECT_EQ(dd::enlarged_matrix_count(), 0u);

    // The view only warns: the game still gets its pools from its own heap.
    environment["ZANTH_DD_HEAP_FREE"] = "1000";
    const std::string log = boot(1572864);
    EXPECT_NE(
        log.find("WARNING heap test view: matrix pool 0 (32036 bytes) does not fit the view's free list: "
                 "the game would hang here\n"),
        std::string::npos)
        << log;
    EXPECT_EQ(pools_->view_failures(), 1u);
    EXPECT_NE(pool(0), 0u);
}

TEST_F(MatrixPools, EnlargedPoolsHand2048MatricesOfTheFramesPoolThenTheScratch) {
    boot(1572864);
    ASSERT_EQ(dd::enlarged_matrix_count(), 2048u);
    // The low bit of the frame index picks the pool: frame 7 uses pool 1 and frame 8 pool 0.
    for (std::uint32_t frame : {7u, 8u}) {
        SCOPED_TRACE(frame);
        memory_.set_word(frame_index_address, frame);
        memory_.set_word(mtx_count_address, 0);
        const std::uint32_t base = pool(static_cast<int>(frame & 1));
        for (std::uint32_t n = 0; n < 2048; ++n) {
            const std::uint32_t matrix = call_alloc_mtx(memory_);
            if (matrix != base + n * 64) {
                ADD_FAILURE() << "matrix " << n << " at " << std::hex << matrix;
                // Stops at the first wrong address rather than reporting up to 2048 failures.
                break;
            }
        }
        // The request after the last matrix gets the shared scratch matrix, and the count stays at
        // 2048 instead of running on.
        EXPECT_EQ(call_alloc_mtx(memory_), mtx_scratch_address);
        EXPECT_EQ(memory_.word(mtx_count_address), 2048u);
    }

    // In "original" the game's own routine hands out its 500.
    quietly_set_mode("original");
    // The pools are still the enlarged ones, but the mode now limits a frame to 500, so the 501st
    // request gets the scratch matrix.
    memory_.set_word(mtx_count_address, 0);
    for (std::uint32_t n = 0; n < 500; ++n) call_alloc_mtx(memory_);
    EXPECT_EQ(call_alloc_mtx(memory_), mtx_scratch_address);
}

TEST_F(MatrixPools, OtherHeapsAndAMissingRoutineAreLeftToTheGame) {
    boot(1572864);
    make_heap(memory_, other_heap, -1, {{0x8070'0000, 100000}});
    // Passing false leaves the report's counters running; equal reports before and after show that
    // the other heap's allocation was not counted.
    const std::string before = pools_->heap_report(memory_.rdram(), false);
    EXPECT_NE(call_heap_alloc(memory_, other_heap, 32000, 8), 0u);
    EXPECT_EQ(pools_->heap_report(memory_.rdram(), false), before);

    symbols_.table.Heap_Alloc = 0;
    vexil_context ctx{};
    ctx.r4 = main_heap_address;
    ctx.r5 = 32000;
    ctx.r6 = 8;
    // An answer of 0 hands the call back to the game.
    EXPECT_EQ(pools_->mem_alloc(memory_.rdram(), &ctx), 0);
}

TEST_F(MatrixPools, TheHeapReportSumsTheWatchedAllocations) {
    boot(1572864);
    // The margin is the largest block before a call minus the requested size, without the 36 extra
    // bytes: 1441756 - 131072 = 1310684 for pool 1. Passing true starts the counters afresh, so
    // the next report covers one call.
    EXPECT_EQ(pools_->heap_report(memory_.rdram(), true),
              "at 0x80220000 failed -1 free 1310648 blocks 1 largest 1310648 mtx_pool 2048 mtx_cap 2048 low: "
              "calls 2 free_min 1310648 largest_min 1310648 margin_min 1310684 (size 131072) failed_calls 0 "
              "biggest 131072 view_fail 0");
    // The margin becomes 1310648 - 2000000 = -689352, while the free size stays the same because
    // nothing was allocated.
    call_heap_alloc(memory_, main_heap_address, 2000000, 8); // refused by the game's allocator
    quietly_set_mode("original");
    EXPECT_EQ(pools_->heap_report(memory_.rdram(), false),
              "at 0x80220000 failed -1 free 1310648 blocks 1 largest 1310648 mtx_pool 2048 mtx_cap 500 low: "
              "calls 1 free_min 1310648 largest_min 1310648 margin_min -689352 (size 2000000) failed_calls 1 "
              "biggest 2000000 view_fail 0");
}

} // namespace matrix_pools_test
