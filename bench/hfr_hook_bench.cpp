// The interpolation's per-command hook (HUD rectangles, transform id tags, projection tags, split and
// camera) over a 30,000-command task, against the same display-list loop without a hook, in the same
// run. Both loops dispatch every command but the list calls, returns and segment moves to an empty
// handler, so the ratio shows what the hook adds to the bare loop: the figure to watch.
#include "bench/bench_timing.h"
#include "gfx/hfr_task.h"
#include "lumara/dl/rsp.h"
#include "tests/gfx/kit/display_list_kit.h"
#include "tests/gfx/kit/renderer_kit.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using zanth_bench::seconds;

void emptyHandler(Lumara::State*, Lumara::DisplayList**) {}

constexpr std::uint32_t list_at = 0x10'0000, projection_at = 0x2'0000, matrices = 0x20'0000, vertices = 0x3'0000;
constexpr std::uint32_t objects = 5999; // five commands each, with the list's head and end: 30,000

void BM_HfrHookVersusLoop(benchmark::State& bench) {
    renderer_kit::Renderer renderer;
    Lumara::State& state = renderer.state;
    Lumara::DisplayListProcessor& processor = renderer.processor;
    std::uint8_t* rdram = renderer.rdram();
    dl_kit::write_matrix(rdram, projection_at, {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.02f, -1, 0, 0, -20, 0});
    dl_kit::Assembler task(rdram, list_at);
    task.segment(1, matrices).projection(projection_at).pipe_sync();
    for (std::uint32_t i = 0; i < objects; ++i) {
        dl_kit::write_matrix(rdram, matrices + 64 * i,
                             dl_kit::translation(static_cast<float>(i % 100) * 10, static_cast<float>(i / 100), -50));
        task.modelview(0x0100'0000 + 64 * i).vtx(3, vertices).tri1().tri1().pipe_sync();
    }
    task.end();
    auto* list = reinterpret_cast<Lumara::DisplayList*>(rdram + list_at);
    const auto walk = [&] { processor.processDisplayLists(list_at, list); };

    state.rsp->reset();
    processor.loadUCode(renderer_kit::ucode_text, renderer_kit::ucode_data, true);
    Lumara::GBI& table = *processor.currentGBI;
    constexpr std::uint8_t callList = 0xDE, endList = 0xDF, moveWord = 0xDB;
    for (std::uint32_t op = 0; op < table.handlers.size(); op++) {
        if (table.handlers[op] != nullptr && op != callList && op != endList && op != moveWord) {
            table.handlers[op] = emptyHandler;
        }
    }
    std::uint64_t tagged_tasks = 0;
    double hookSeconds = 0;
    double loopSeconds = 0;
    for (auto _ : bench) {
        zanth::hfr::begin_task(&state, rdram, list_at);
        hookSeconds += seconds(walk);
        zanth::hfr::end_task(&state);
        tagged_tasks += state.rsp->modelViewGroupStack[0].id >= 256 ? 1 : 0;
        processor.commandHook = nullptr;
        loopSeconds += seconds(walk);
    }
    bench.counters["tagged_tasks"] = static_cast<double>(tagged_tasks);
    bench.counters["hook_to_loop_ratio"] = loopSeconds > 0 ? hookSeconds / loopSeconds : 0.0;
}
BENCHMARK(BM_HfrHookVersusLoop);

} // namespace
