// Closing a draw call and opening the next: State::flush and State::applyChangedAttributes per draw
// call, with a colour and the combine changed in between (the texture set-up runs), against a plain
// copy of the pending draw call into a list in the same run. The ratio is the figure to watch.
#include "bench/bench_timing.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using zanth_bench::seconds;

void BM_FlushAndApplyVersusCopy(benchmark::State& bench) {
    constexpr uint32_t callsPerFrame = 1000;
    std::vector<uint8_t> rdram(1 << 16);
    uint32_t miInterrupt = 0;
    Lumara::WorkloadQueue queue;
    Lumara::State state(rdram.data(), &miInterrupt, nullptr, static_cast<uint32_t>(rdram.size()));
    Lumara::StateServices services;
    services.workloadQueue = &queue;
    state.setup(services);
    state.rdp->setColorImage(0, 2, 320, 0x1000);
    state.rdp->checkFramebufferPair();
    state.rdp->setTile(0, 0, 2, 8, 0, 0, 0, 0, 5, 5, 0, 0);
    state.rdp->setTileSize(0, 0, 0, 31 << 2, 31 << 2);
    std::vector<Lumara::DrawCall> copies;
    copies.reserve(callsPerFrame);
    double stateSeconds = 0;
    double copySeconds = 0;
    for (auto _ : bench) {
        Lumara::Workload& workload = state.workload();
        workload.resetAll();
        workload.addFramebufferPair(0x1000, 0, 2, 320, 0);
        workload.framebufferPairs[0].addProjection(0, Lumara::Projection::Rectangle);
        stateSeconds += seconds([&] {
            for (uint32_t i = 0; i < callsPerFrame; i++) {
                state.rdp->setPrimColor(0, 0, i);
                state.rdp->setCombine((i & 1) ? 1u : 2u); // TEXEL0 or TEXEL1 as RGB c
                state.flush();
                state.applyChangedAttributes();
                state.drawCall.triangleCount = 2;
            }
        });
        copies.clear();
        copySeconds += seconds([&] {
            for (uint32_t i = 0; i < callsPerFrame; i++) {
                state.drawCall.primColor[0] = static_cast<float>(i);
                copies.push_back(state.drawCall);
            }
            benchmark::DoNotOptimize(copies.data());
        });
    }
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()) * callsPerFrame);
    bench.counters["flush_to_copy_ratio"] = copySeconds > 0 ? stateSeconds / copySeconds : 0.0;
}
BENCHMARK(BM_FlushAndApplyVersusCopy);

} // namespace
