// The byte-exact texture memory loads as the end of a frame replays them, against a plain memcpy of the
// same number of bytes in the same run. The ratio is the figure to watch: the cost of reading guest
// memory in the console's byte order and of TMEM's row parity, per byte loaded.
#include "bench/bench_timing.h"
#include "lumara/dl/texture_memory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using zanth_bench::seconds;

// A 64x32 16-bit tile (4 KiB, all of TMEM) loaded with a tile load, as most textures are.
void BM_TileLoadVersusMemcpy(benchmark::State& state) {
    std::vector<uint8_t> rdram(1 << 20, 0x5A);
    const Lumara::RDRAMView view{rdram.data(), static_cast<uint32_t>(rdram.size())};
    Lumara::TileDescriptor tile;
    tile.siz = 2;
    tile.line = 16;
    tile.lrs = 63 << 2;
    tile.lrt = 31 << 2;
    const Lumara::TextureImage image{0x1000, 0, 2, 64};
    Lumara::TMEM tmem{};
    Lumara::TMEM copy{};
    double loadSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        loadSeconds +=
            seconds([&] { benchmark::DoNotOptimize(Lumara::loadTileIntoTMEM(tmem, tile, image, view)); });
        copySeconds += seconds([&] {
            std::memcpy(copy.data(), rdram.data() + image.address, copy.size());
            benchmark::DoNotOptimize(copy.data());
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
    state.counters["load_to_memcpy_ratio"] = copySeconds > 0 ? loadSeconds / copySeconds : 0.0;
}
BENCHMARK(BM_TileLoadVersusMemcpy);

} // namespace
