// The enlarged matrix pools: the game's main-heap allocator hook places its two 500-matrix pools at
// 2048 matrices each when the heap has room for that without starving the game's later allocations,
// and the matrix hook then hands out the frame's matrices from them. ZANTH_DD_POOL_FAIL (1 or 2) makes
// a pool's placement fail, ZANTH_DD_NOPOOL keeps the game's pools, and ZANTH_DD_HEAP_FREE (a comma
// list of free-block sizes) stands in for the game's free list in the room check.
#pragma once

#include "gfx/main_heap.h"
#include "vexil/host_table.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zanth::drawdist {

class MatrixPools {
public:
    // How the pools read their environment variables; the process's pools read the real environment.
    using Getenv = const char* (*)(const char*);
    explicit MatrixPools(Getenv getenv);

    // Host table entry 96, at the entry of the game's Heap_Alloc (a0 heap, a1 size, a2 alignment).
    std::int32_t mem_alloc(std::uint8_t* rdram, vexil_context* ctx);
    // Host table entry 97, at the entry of the game's Gfx_AllocMtx.
    std::int32_t alloc_mtx(std::uint8_t* rdram, vexil_context* ctx);

    // "at 0x... failed ... view_fail N" for the console; `reset` clears the statistics after reading.
    std::string heap_report(const std::uint8_t* rdram, bool reset);

    std::uint32_t view_failures() const { return view_failures_.load(); }

private:
    void reload_view();
    void take_from_view(int pool, std::uint32_t size);
    bool room_for(const std::uint8_t* rdram, std::uint32_t heap, std::uint32_t pools,
                  std::uint32_t alignment);
    // Runs the game's Heap_Alloc with the guard set; the result from r2, with a0..a2 kept.
    std::uint32_t run_game_alloc(std::uint8_t* rdram, vexil_context* ctx, std::uint32_t routine);
    std::uint32_t tracked_alloc(std::uint8_t* rdram, vexil_context* ctx, std::uint32_t routine,
                                std::uint32_t heap, std::uint32_t size);

    Getenv getenv_;
    int pool_fail_ = 0;
    bool nopool_ = false;
    bool view_set_ = false;
    std::uint32_t placed_pool0_ = 0; // game threads, one at a time
    bool pool0_enlarged_ = false;
    std::mutex view_lock_;
    std::vector<std::uint32_t> view_;
    std::atomic<std::uint32_t> view_failures_{0};
    HeapStatistics statistics_;
};

// The process's pools, reading the environment on first use.
MatrixPools& matrix_pools();
std::string heap_report(const std::uint8_t* rdram, bool reset);

} // namespace zanth::drawdist

namespace zanth {

std::int32_t zanth_mem_alloc(std::uint8_t* rdram, vexil_context* ctx);
std::int32_t zanth_gfx_alloc_mtx(std::uint8_t* rdram, vexil_context* ctx);

} // namespace zanth
