/*
 * Stands in for two game routines and reports on the heap. A hook that returns 0 leaves the call
 * to the game's routine; one that returns 1 has put the result in r2. The allocator hook spots the
 * requests for pool 0 and pool 1 by size, alignment and the two pool words, places them enlarged
 * where they fit, and sets the shared enlarged count once pool 1 is placed enlarged too. The
 * matrix hook stays out until that count is set, so pool 0 must come first, then pool 1, then the
 * matrices.
 */
#include "gfx/matrix_pools.h"

#include "gfx/dd_digest.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/game_symbol_source.h"
#include "gfx/matrix_pool_count.h"
#include "runtime/function_lookup.h"
#include "runtime/guest_memory.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace zanth::drawdist {

namespace {

constexpr std::uint32_t pool_request_alignment = 8;

// Set while the hook itself calls the game's Heap_Alloc, whose entry leads back into mem_alloc;
// the nested call then returns 0 instead of recursing. Being per thread, it does not switch the
// hook off for others.
thread_local bool alloc_guard = false;

std::uint32_t low(std::uint64_t reg) {
    return static_cast<std::uint32_t>(reg);
}

// Widens an address the way a 64-bit MIPS register holds a 32-bit value, with the sign bit copied
// upward: 0x80100000 becomes 0xFFFFFFFF80100000.
std::uint64_t register_value(std::uint32_t address) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(address)));
}

// The game data both hooks need, or null when the table lacks any of it: then the game's own routines
// run untouched.
const GameSymbols* pool_symbols() {
    const GameSymbols* table = gamehooks::symbols();
    if (table == nullptr || table->Heap_Alloc == 0 || !gamehooks::in_console_memory(table->gMainHeap) ||
        !gamehooks::in_console_memory(table->gMtxPools, 8))
        return nullptr;
    return table;
}

// Unset or non-numeric text gives 0, which fails neither pool; 1 fails pool 0 and 2 fails pool 1.
int pool_fail_test(const char* text) {
    return text != nullptr ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

void log_line(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

} // namespace

// The variables are read once here. For the heap list just its presence is kept; its text is read
// again at each pool 0 request.
MatrixPools::MatrixPools(Getenv getenv)
    : getenv_(getenv), pool_fail_(pool_fail_test(getenv("ZANTH_DD_POOL_FAIL"))),
      nopool_(getenv("ZANTH_DD_NOPOOL") != nullptr), view_set_(getenv("ZANTH_DD_HEAP_FREE") != nullptr) {}

// Parses into a local vector so that the lock covers just the swap. Empty items are dropped and
// base 0 accepts hex: "4096,,0x200" gives 4096 and 512.
void MatrixPools::reload_view() {
    if (!view_set_) return;
    const char* text = getenv_("ZANTH_DD_HEAP_FREE");
    std::vector<std::uint32_t> sizes;
    std::string_view rest = text != nullptr ? text : "";
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string item(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (item.empty()) continue;
        sizes.push_back(static_cast<std::uint32_t>(std::strtoul(item.c_str(), nullptr, 0)));
    }
    std::lock_guard<std::mutex> lock(view_lock_);
    view_ = std::move(sizes);
}

// Keeps the test list in step with the heap, so that pool 1 is checked against what pool 0 left. A
// miss is counted and logged but does not stop the allocation.
void MatrixPools::take_from_view(int pool, std::uint32_t size) {
    if (!view_set_) return;
    {
        std::lock_guard<std::mutex> lock(view_lock_);
        if (take_first_fit(view_, size)) return;
    }
    view_failures_.fetch_add(1);
    char line[200];
    std::snprintf(line, sizeof line,
                  "[zanth] draw distance: WARNING heap test view: matrix pool %d (%u bytes) does not fit the "
                  "view's free list: the game would hang here\n",
                  pool, size);
    log_line(line);
}

bool MatrixPools::room_for(const std::uint8_t* rdram, std::uint32_t heap, std::uint32_t pools,
                           std::uint32_t alignment) {
    if (view_set_) {
        std::vector<std::uint32_t> view;
        {
            std::lock_guard<std::mutex> lock(view_lock_);
            view = view_;
        }
        return pools_fit(view, -1, pools, alignment).fits;
    }
    return pools_fit(free_block_sizes(rdram, heap), heap_snapshot(rdram, heap).failed, pools, alignment).fits;
}

std::uint32_t MatrixPools::run_game_alloc(std::uint8_t* rdram, vexil_context* ctx, std::uint32_t routine) {
    const std::uint64_t a0 = ctx->r4, a1 = ctx->r5, a2 = ctx->r6;
    alloc_guard = true;
    vexil::get_function(static_cast<std::int32_t>(routine))(rdram, ctx);
    alloc_guard = false;
    // Restored so that a refused call can be repeated with the same arguments.
    ctx->r4 = a0;
    ctx->r5 = a1;
    ctx->r6 = a2;
    return low(ctx->r2);
}

// Records the heap on both sides of an unchanged request. The result also stays in r2, so
// mem_alloc can return 1 straight after.
std::uint32_t MatrixPools::tracked_alloc(std::uint8_t* rdram, vexil_context* ctx, std::uint32_t routine,
                                         std::uint32_t heap, std::uint32_t size) {
    const HeapSnapshot before = heap_snapshot(rdram, heap);
    const std::uint32_t result = run_game_alloc(rdram, ctx, routine);
    statistics_.record(size, before, heap_snapshot(rdram, heap), result);
    return result;
}

std::int32_t MatrixPools::mem_alloc(std::uint8_t* rdram, vexil_context* ctx) {
    if (alloc_guard) return 0;
    const GameSymbols* table = pool_symbols();
    if (table == nullptr) return 0;
    const std::uint32_t heap = low(ctx->r4);
    if (heap != table->gMainHeap) return 0;
    const std::uint32_t routine = table->Heap_Alloc;
    const std::uint32_t size = low(ctx->r5);
    const std::uint32_t alignment = low(ctx->r6);
    const std::uint32_t pools = table->gMtxPools;
    const std::uint32_t word0 = vexil::guest::read_u32(rdram, pools);
    const std::uint32_t word1 = vexil::guest::read_u32(rdram, pools + 4);
    // A pool request is exactly 32,000 bytes at alignment 8 while the second pool word is still
    // zero. Other main-heap requests keep their size but are still recorded.
    if (size != game_pool_bytes || alignment != pool_request_alignment || word1 != 0) {
        tracked_alloc(rdram, ctx, routine, heap, size);
        return 1;
    }
    const bool is_pool0 = word0 == 0;
    // Pool 1 comes right after the pool 0 placed here, from the game's pool set-up (r16 holds the
    // pools' address there).
    const bool is_pool1 = !is_pool0 && word0 == placed_pool0_ && low(ctx->r16) == pools;
    // After a pool 0 of the game's size placed_pool0_ is 0, so the second pool's request also ends
    // here and stays at 32,000 bytes.
    if (!is_pool0 && !is_pool1) {
        tracked_alloc(rdram, ctx, routine, heap, size);
        return 1;
    }
    const int pool = is_pool0 ? 0 : 1;

    bool enlarge = false;
    bool failed = false;
    if (is_pool0) {
        reload_view();
        if (buffers_bigger() && !nopool_) {
            // Room for two is needed before the first is enlarged, since an enlarged pool 0 gains
            // nothing if pool 1 stays at 500.
            failed = pool_fail_ == 1 || !room_for(rdram, heap, 2, alignment);
            enlarge = !failed;
        }
    } else if (pool0_enlarged_) {
        failed = pool_fail_ == 2 || !room_for(rdram, heap, 1, alignment);
        enlarge = !failed;
    }
    if (failed) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "[zanth] draw distance: WARNING no room for a %u-byte matrix pool %d: the game's %u\n",
                      enlarged_pool_bytes, pool, game_pool_bytes);
        log_line(line);
        // Nothing sets the shared count on this path: a pool 0 of 2048 beside a pool 1 of 500 does
        // not raise the frame's limit.
        if (is_pool1) pool0_enlarged_ = false;
    }
    take_from_view(pool, (enlarge ? enlarged_pool_bytes : game_pool_bytes) + block_overhead + alignment);

    std::uint32_t asked = game_pool_bytes;
    bool ok = false;
    if (enlarge) {
        asked = enlarged_pool_bytes;
        const HeapSnapshot before = heap_snapshot(rdram, heap);
        // The game's routine takes its size from r5, so the enlarged size goes in for this one
        // call.
        ctx->r5 = enlarged_pool_bytes;
        const std::uint32_t enlarged = run_game_alloc(rdram, ctx, routine);
        ctx->r5 = size;
        statistics_.record(enlarged != 0 ? enlarged_pool_bytes : game_pool_bytes, before,
                           heap_snapshot(rdram, heap), enlarged);
        // Refused despite the room check: the game gets its own pool.
        const std::uint32_t received = enlarged != 0 ? enlarged : run_game_alloc(rdram, ctx, routine);
        ok = enlarged != 0;
        if (is_pool0) {
            placed_pool0_ = enlarged;
            pool0_enlarged_ = ok;
        } else if (pool0_enlarged_ && ok) {
            // Reached for pool 1 after an enlarged pool 0, so a nonzero count means that both
            // pools hold 2048.
            set_enlarged_matrix_count(enlarged_pool_matrices);
        }
        const HeapSnapshot after = heap_snapshot(rdram, heap);
        char line[240];
        std::snprintf(
            line, sizeof line,
            "[zanth] draw distance: matrix pool %d: %s (%u bytes) at 0x%08X; heap free %u -> %u bytes, "
            "largest block %u -> %u\n",
            pool, ok ? "2048 matrices" : "no room for 2048 matrices, the game's 500",
            ok ? enlarged_pool_bytes : game_pool_bytes, received, before.free_sum, after.free_sum,
            before.largest, after.largest);
        log_line(line);
    } else {
        if (is_pool0) {
            // Clears what an earlier set-up left, so a stale address cannot mark a later request
            // as pool 1.
            placed_pool0_ = 0;
            pool0_enlarged_ = false;
        }
        ok = tracked_alloc(rdram, ctx, routine, heap, size) != 0;
    }

    if (digest_on()) {
        char text[96];
        std::snprintf(text, sizeof text, "pool%d size=%u asked=%u big=%d ok=%d", pool, game_pool_bytes, asked,
                      enlarge && ok ? 1 : 0, ok ? 1 : 0);
        DigestHash hash;
        hash.add(is_pool0)
            .add(is_pool1)
            .add(std::uint64_t{size})
            .add(std::uint64_t{alignment})
            .add(enlarge)
            .add(enlarge && ok)
            .add(std::uint64_t{asked})
            .add(ok)
            .add(std::uint64_t{enlarged_matrix_count()});
        digest_record('A', 0, hash.value(), text);
    }
    return 1;
}

// Hands out the next 64-byte slot of the frame's pool. With gMtxCount at 3 and an odd frame index,
// the count becomes 4 and the result is the second pool's address plus 192. At 2048 the count
// stays put and the scratch matrix is returned, so further callers in that frame share it.
std::int32_t MatrixPools::alloc_mtx(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t count = enlarged_matrix_count();
    // Unless the draw distance is extended the game's routine runs with its own limit, even in
    // enlarged pools.
    if (count == 0 || !extended()) return 0;
    const GameSymbols* table = pool_symbols();
    if (table == nullptr || !gamehooks::in_console_memory(table->gMtxCount) ||
        !gamehooks::in_console_memory(table->gFrameIndex) || table->gMtxScratch == 0)
        return 0;
    const std::uint32_t n = vexil::guest::read_u32(rdram, table->gMtxCount);
    std::uint32_t result = table->gMtxScratch;
    if (n < count) {
        vexil::guest::write_u32(rdram, table->gMtxCount, n + 1);
        const std::uint32_t frame = vexil::guest::read_u32(rdram, table->gFrameIndex);
        result = vexil::guest::read_u32(rdram, table->gMtxPools + 4 * (frame & 1)) + n * matrix_bytes;
    }
    ctx->r2 = register_value(result);
    return 1;
}

std::string MatrixPools::heap_report(const std::uint8_t* rdram, bool reset) {
    const GameSymbols* table = gamehooks::symbols();
    const std::uint32_t heap = table != nullptr ? table->gMainHeap : 0;
    const HeapSnapshot snapshot = heap_snapshot(rdram, heap);
    const std::uint32_t enlarged = enlarged_matrix_count();
    const std::string low_text = statistics_.low_text(reset);
    char text[440];
    // mtx_pool is the size the pools were placed at and mtx_cap what a frame may take now: 2048
    // and 500 while the draw distance is not extended.
    std::snprintf(text, sizeof text,
                  "at 0x%08X failed %d free %u blocks %u largest %u mtx_pool %u mtx_cap %u %s view_fail %u",
                  heap, snapshot.failed, snapshot.free_sum, snapshot.blocks, snapshot.largest,
                  enlarged != 0 ? enlarged : game_pool_matrices, matrix_capacity(), low_text.c_str(),
                  view_failures_.load());
    return text;
}

MatrixPools& matrix_pools() {
    static MatrixPools pools([](const char* name) -> const char* { return std::getenv(name); });
    return pools;
}

std::string heap_report(const std::uint8_t* rdram, bool reset) {
    return matrix_pools().heap_report(rdram, reset);
}

} // namespace zanth::drawdist

namespace zanth {

std::int32_t zanth_mem_alloc(std::uint8_t* rdram, vexil_context* ctx) {
    return drawdist::matrix_pools().mem_alloc(rdram, ctx);
}

std::int32_t zanth_gfx_alloc_mtx(std::uint8_t* rdram, vexil_context* ctx) {
    return drawdist::matrix_pools().alloc_mtx(rdram, ctx);
}

} // namespace zanth
