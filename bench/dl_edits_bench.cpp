// The three display-list edits (edge fix, border fill, soft fog) over a graphics task of about 30,000
// commands full of what they look for, against one plain walk of the same task by the walk they share,
// in the same run. The ratio is the figure to watch: what the three edits cost next to merely reading
// the task once. The task is put back as the game wrote it before every round, outside the timing.
#include "bench/bench_timing.h"
#include "gfx/border_fill.h"
#include "gfx/dl_walk.h"
#include "gfx/edge_fix.h"
#include "gfx/fog_edit.h"
#include "tests/gfx/kit/display_list_kit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t task_list = 0x1000;
constexpr std::uint32_t sub_lists = 0x1'0000;
constexpr std::uint32_t sub_list_size = 0x400;
constexpr std::uint32_t sub_list_count = 300;
constexpr std::uint32_t blocks_per_list = 9; // 11 commands each, 99 with the end
constexpr std::uint32_t projection = 0x8000;

using zanth_bench::seconds;

std::uint32_t corner(std::uint32_t x, std::uint32_t y) {
    return (x * 4) << 12 | y * 4;
}

std::vector<std::uint8_t> game_task(std::uint32_t& commands) {
    std::vector<std::uint8_t> memory(0x80'0000);
    std::uint8_t* rdram = memory.data();
    dl_kit::write_matrix(rdram, projection,
                         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 64, -99.0f / 64, 0, 0, -200.0f / 64, 0});
    dl_kit::Assembler top(rdram, task_list);
    top.raw(0xED00'0000u, 0x4F'C3BC)
        .raw(0xFE00'0000u, 0x20'0000)
        .raw(0xFF10'013Fu, 0x20'0000)
        .raw(0xF64F'C3BC, 0)
        .raw(0xFF10'013Fu, 0x10'0000)
        .pipe_sync()
        .raw(0xE300'0A01u, 0x10'0000)
        .pipe_sync()
        .projection(projection)
        .geometry_mode(0, 0x1'0000);
    for (std::uint32_t s = 0; s < sub_list_count; ++s) {
        dl_kit::Assembler list(rdram, sub_lists + s * sub_list_size);
        for (std::uint32_t b = 0; b < blocks_per_list; ++b) {
            list.raw(0xED00'0000u | corner(8, 8), corner(312, 232))
                .raw(0xF600'0000u | corner(311, 231), corner(8, 8))
                .raw(0xE400'0000u | corner(320, 2), 0)
                .raw(0xE100'0000u, 0)
                .raw(0xF100'0000u, 0x0400'0400)
                .moveword(8, 0, zanth::dledit::game_fog_value)
                .moveword(4, 0x04, 1)
                .tri2()
                .pipe_sync()
                .tri1()
                .raw(0xED00'0000u, 0x4F'C3BC);
        }
        list.end();
        top.call(sub_lists + s * sub_list_size);
    }
    top.full_sync().end();
    commands = (top.here() - task_list) / 8 + sub_list_count * (blocks_per_list * 11 + 1);
    return memory;
}

void BM_DisplayListEditsVersusPlainWalk(benchmark::State& state) {
    std::uint32_t commands = 0;
    const std::vector<std::uint8_t> original = game_task(commands);
    std::vector<std::uint8_t> memory = original;
    std::uint8_t* rdram = memory.data();
    zanth::dledit::set_border_fill(true);
    zanth::dledit::set_fog_mode("soft", 0.7f);
    double editSeconds = 0;
    double walkSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(rdram, original.data(), original.size());
        state.ResumeTiming();
        editSeconds += seconds([&] {
            zanth::dledit::apply_edge_fix(rdram, task_list);
            zanth::dledit::apply_border_fill(rdram, task_list);
            zanth::dledit::apply_fog(rdram, task_list);
        });
        walkSeconds += seconds([&] {
            zanth::dledit::DlWalk walk(rdram, task_list);
            std::uint32_t read = 0;
            for (zanth::dledit::DlCommand c; walk.next(c);) read += c.w0 & 1;
            benchmark::DoNotOptimize(read);
        });
    }
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["edits_to_walk_ratio"] = walkSeconds > 0 ? editSeconds / walkSeconds : 0.0;
}
BENCHMARK(BM_DisplayListEditsVersusPlainWalk);

} // namespace
