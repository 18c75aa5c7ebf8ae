// A mod heap allocation and its free against glibc's malloc and free of the same sizes in the same
// run, with the same pattern of live blocks. Goal: a ratio of at most 2.
#include "mods/heap_arena.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t live_blocks = 1024;
constexpr std::size_t heap_bytes = 64u << 20;

void BM_ModHeapVersusMalloc(benchmark::State& state) {
    std::mt19937 random(73);
    std::vector<std::uint32_t> sizes(1 << 16);
    // Mostly small requests, as mods make them, with the odd large one.
    for (std::uint32_t& size : sizes) size = 1 + random() % (random() % 16 == 0 ? 16384 : 256);
    std::vector<std::uint32_t> slots(sizes.size());
    for (std::uint32_t& slot : slots) slot = random() % live_blocks;

    std::vector<std::uint8_t> memory(heap_bytes + 16);
    auto* base =
        reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(memory.data()) + 15) & ~15ull);
    vexil::mods::HeapArena heap;
    heap.setup(base, heap_bytes);
    std::vector<std::uint8_t*> heap_live(live_blocks, nullptr);
    std::vector<void*> malloc_live(live_blocks, nullptr);

    double heap_seconds = 0;
    double malloc_seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            std::uint8_t*& slot = heap_live[slots[i]];
            heap.free(slot);
            slot = heap.alloc(sizes[i]);
            benchmark::DoNotOptimize(slot);
        }
        heap_seconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            void*& slot = malloc_live[slots[i]];
            std::free(slot);
            slot = std::malloc(sizes[i]);
            benchmark::DoNotOptimize(slot);
        }
        malloc_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    for (std::uint8_t* block : heap_live) heap.free(block);
    for (void* block : malloc_live) std::free(block);
    if (heap.ignored_frees() != 0) state.SkipWithError("the heap refused one of its own blocks");
    state.counters["pairs_per_iteration"] = static_cast<double>(sizes.size());
    state.counters["heap_to_malloc_ratio"] = heap_seconds / malloc_seconds;
}
BENCHMARK(BM_ModHeapVersusMalloc)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
