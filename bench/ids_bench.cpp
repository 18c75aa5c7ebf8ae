// The transform scan and matching of a graphics task with 2,000 objects under 50 parent display lists,
// against a plain walk of the same lists (read every command, follow calls and returns) in the same run.
// The ratio is the figure to watch: what recording transforms and matching them with the previous
// task's adds to merely reading the task.
#include "bench/bench_timing.h"
#include "gfx/ids_match.h"
#include "gfx/ids_scan.h"
#include "gfx/ids_synthetic.h"
#include "runtime/guest_memory.h"
#include "tests/gfx/kit/display_list_kit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr std::uint32_t objects = 2000;
constexpr std::uint32_t parents = 50;
constexpr std::uint32_t projection = 0x1000;
constexpr std::uint32_t vertices = 0x2000;
constexpr std::uint32_t task_lists[2] = {0x1'0000, 0x1'0100};
constexpr std::uint32_t matrix_banks[2] = {0x10'0000, 0x20'0000};
constexpr std::uint32_t parent_lists = 0x4'0000;
constexpr std::uint32_t parent_list_size = 0x1000;

using zanth_bench::seconds;

// Two consecutive frames of the self-test's "many_parents" shape: the same parent lists, each object's
// matrix in a bank that the task's list picks through segment 1, the second frame moved by 1 unit.
std::vector<std::uint8_t> two_frames() {
    std::vector<std::uint8_t> memory(0x80'0000);
    std::uint8_t* rdram = memory.data();
    zanth::ids::TaskScan frames[2];
    zanth::ids::make_synthetic_task(frames[0], objects, 400.0f, parents, 0.0f, 1);
    zanth::ids::make_synthetic_task(frames[1], objects, 400.0f, parents, 1.0f, 2);
    for (int f = 0; f < 2; ++f) {
        for (std::uint32_t i = 0; i < objects; ++i) {
            const std::array<float, 3>& at = frames[f].transforms[i].translation;
            dl_kit::write_matrix(rdram, matrix_banks[f] + 64 * i, dl_kit::translation(at[0], at[1], at[2]));
        }
    }
    dl_kit::write_matrix(rdram, projection, {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.25f, 1, 0, 0, -20, 0});
    for (std::uint32_t p = 0; p < parents; ++p) {
        dl_kit::Assembler list(rdram, parent_lists + p * parent_list_size);
        for (std::uint32_t i = p; i < objects; i += parents) {
            list.mtx(0x0100'0000 + 64 * i, dl_kit::mtx_load | dl_kit::mtx_push)
                .vtx(8, vertices)
                .tri2()
                .tri2()
                .tri1();
        }
        list.end();
    }
    for (int f = 0; f < 2; ++f) {
        dl_kit::Assembler task(rdram, task_lists[f]);
        task.segment(1, matrix_banks[f]).projection(projection).pipe_sync();
        for (std::uint32_t p = 0; p < parents; ++p) task.call(parent_lists + p * parent_list_size);
        task.full_sync().end();
    }
    return memory;
}

// Reads every command once and follows calls, branches and returns: the least any walk does.
std::uint32_t plain_walk(const std::uint8_t* rdram, std::uint32_t address) {
    std::uint32_t stack[19];
    std::uint32_t depth = 0;
    for (std::uint32_t i = 0; i < 400'000; ++i) {
        const std::uint32_t w0 = vexil::guest::read_u32(rdram, 0x8000'0000u | (address & 0x7F'FFFC));
        const std::uint32_t w1 = vexil::guest::read_u32(rdram, 0x8000'0000u | ((address + 4) & 0x7F'FFFC));
        address += 8;
        if (w0 >> 24 == 0xDE) {
            if (((w0 >> 16) & 0xFF) == 0) {
                if (depth == 19) return i;
                stack[depth++] = address;
            }
            address = w1 & 0xFF'FFFF;
        } else if (w0 >> 24 == 0xDF) {
            if (depth == 0) return i;
            address = stack[--depth];
        }
    }
    return 400'000;
}

void BM_ScanAndMatchVersusPlainWalk(benchmark::State& state) {
    const std::vector<std::uint8_t> memory = two_frames();
    const std::uint8_t* rdram = memory.data();
    std::vector<zanth::ids::Track> tracks;
    std::vector<std::int32_t> ids;
    zanth::ids::WalkSettings settings;
    settings.budget_base_ns = 0;
    double idsSeconds = 0;
    double walkSeconds = 0;
    int frame = 0;
    for (auto _ : state) {
        const std::uint32_t list = task_lists[frame];
        frame ^= 1;
        idsSeconds += seconds([&] {
            zanth::ids::scan_task(rdram, list);
            zanth::ids::compute_signatures();
            zanth::ids::match_walk(zanth::ids::current_scan(), tracks, ids, settings);
            benchmark::DoNotOptimize(ids.data());
        });
        walkSeconds += seconds([&] { benchmark::DoNotOptimize(plain_walk(rdram, list)); });
    }
    state.counters["transforms"] = static_cast<double>(zanth::ids::current_scan().transforms.size());
    state.counters["scan_match_to_walk_ratio"] = walkSeconds > 0 ? idsSeconds / walkSeconds : 0.0;
}
BENCHMARK(BM_ScanAndMatchVersusPlainWalk);

} // namespace
