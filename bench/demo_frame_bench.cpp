// A whole demo frame: the game's frame list walked by the display-list processor through every
// handler to the full sync's hand-off, against the same walk with every command but the list calls,
// returns, segment moves and the marked no-op that switches the extended commands on and off (which
// decide where the walk goes and which commands the extended ones consume) dispatched to an empty
// handler, in the same run; the few extended commands run whole in both. The ratio is the figure to
// watch; both walks run the same number of commands.
#include "bench/bench_timing.h"
#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/rsp.h"
#include "tests/demo/demo_lists.h"
#include "tests/lumara_dl/demo_frame_state.h"

#include <benchmark/benchmark.h>

namespace zanth_bench {
Lumara::GBIDatabase demo_signatures();
} // namespace zanth_bench

namespace {

using zanth_bench::seconds;

void emptyHandler(Lumara::State*, Lumara::DisplayList**) {}

void BM_DemoFrameVersusWalk(benchmark::State& bench) {
    static const Lumara::GBIDatabase database = zanth_bench::demo_signatures();
    lumara_test::DemoFrameState frame(database);
    frame.emulator.renderToRAM = false;
    demo_lists::FrameLayout at;
    at.f3dex_part = 0;
    demo_lists::put_frame(frame.rdram.data(), at);
    Lumara::DisplayListProcessor& processor = frame.processor;
    auto* list = reinterpret_cast<Lumara::DisplayList*>(frame.rdram.data() + at.list);
    // The walk alone, to the full sync's hand-off, without the flush the host runs after it.
    const auto runTask = [&] {
        frame.state.rsp->reset();
        processor.loadUCode(at.f3dex2_text, at.f3dex2_data, true);
        processor.processDisplayLists(at.list, list);
    };

    runTask(); // identifies the microcode and fills its table
    Lumara::GBI& table = *processor.currentGBI;
    const auto fullHandlers = table.handlers;
    auto walkHandlers = fullHandlers;
    constexpr uint8_t callList = 0xDE, endList = 0xDF, moveWord = 0xDB, noOp = 0xE0;
    for (uint32_t op = 0; op < walkHandlers.size(); op++) {
        if (walkHandlers[op] != nullptr && op != callList && op != endList && op != moveWord && op != noOp) {
            walkHandlers[op] = emptyHandler;
        }
    }
    uint64_t commands[2] = {0, 0};
    processor.commandHook = [](uint64_t counter, Lumara::State*, uint32_t, uint32_t, uint32_t) {
        ++*reinterpret_cast<uint64_t*>(counter);
    };

    double frameSeconds = 0;
    double walkSeconds = 0;
    for (auto _ : bench) {
        processor.commandHookUser = reinterpret_cast<uint64_t>(&commands[0]);
        frameSeconds += seconds(runTask);
        table.handlers = walkHandlers;
        processor.commandHookUser = reinterpret_cast<uint64_t>(&commands[1]);
        walkSeconds += seconds(runTask);
        table.handlers = fullHandlers;
        benchmark::DoNotOptimize(frame.queue.writeCursor());
    }
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()));
    bench.counters["commands_per_frame"] = static_cast<double>(commands[0]) / bench.iterations();
    bench.counters["commands_per_walk"] = static_cast<double>(commands[1]) / bench.iterations();
    bench.counters["frame_to_walk_ratio"] = walkSeconds > 0 ? frameSeconds / walkSeconds : 0.0;
}
BENCHMARK(BM_DemoFrameVersusWalk);

} // namespace
