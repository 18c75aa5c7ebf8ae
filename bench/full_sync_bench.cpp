// One frame's end: a frame of draw calls in several framebuffer pairs built and ended with a full
// sync (tile checks, shader descriptions, materials, load replay, hand-off to the ring) against
// building the same frame alone, in the same run. The ratio is the figure to watch.
#include "bench/bench_timing.h"
#include "lumara/app/emulator_configuration.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using zanth_bench::seconds;

void BM_FullSyncVersusFrameBuild(benchmark::State& bench) {
    constexpr uint32_t pairsPerFrame = 4;
    constexpr uint32_t callsPerPair = 250;
    std::vector<uint8_t> rdram(1 << 16);
    uint32_t miInterrupt = 0;
    Lumara::WorkloadQueue queue;
    Lumara::EmulatorConfiguration emulator;
    emulator.renderToRAM = false;
    Lumara::State state(rdram.data(), &miInterrupt, nullptr, static_cast<uint32_t>(rdram.size()));
    Lumara::StateServices services;
    services.workloadQueue = &queue;
    services.emulatorConfig = &emulator;
    state.setup(services);
    Lumara::RDP& rdp = *state.rdp;
    rdp.setTile(0, 0, 2, 8, 0, 0, 0, 0, 4, 4, 0, 0);
    rdp.setTileSize(0, 0, 0, 15 << 2, 15 << 2);
    rdp.setOtherMode(1u << 20, 0x0C184B50);

    const auto buildFrame = [&] {
        for (uint32_t p = 0; p < pairsPerFrame; p++) {
            rdp.setColorImage(0, 2, 320, 0x1000 + p * 0x100);
            rdp.checkFramebufferPair();
            state.currentFramebufferPair().addProjection(0, Lumara::Projection::Rectangle);
            for (uint32_t c = 0; c < callsPerPair; c++) {
                rdp.setCombine(c & 1 ? 0x00000000FFFFFFFFull : 0x0012FE25FFFFFFFFull);
                rdp.setPrimColor(0, 0, c);
                state.flushIfChanged();
                state.applyChangedAttributes();
                state.drawCall.triangleCount += 2;
            }
        }
    };

    double syncSeconds = 0;
    double buildSeconds = 0;
    for (auto _ : bench) {
        syncSeconds += seconds([&] {
            buildFrame();
            state.fullSync();
        });
        state.workload().resetAll();
        buildSeconds += seconds(buildFrame);
        benchmark::DoNotOptimize(state.workload().drawCallCount);
        state.flush();
        state.workload().resetAll();
    }
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()) * pairsPerFrame * callsPerPair);
    bench.counters["frame_with_sync_to_build_ratio"] = buildSeconds > 0 ? syncSeconds / buildSeconds : 0.0;
}
BENCHMARK(BM_FullSyncVersusFrameBuild);

} // namespace
