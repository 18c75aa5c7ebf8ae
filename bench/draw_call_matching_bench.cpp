// Draw-call matching of two workloads of 2,000 draw calls each, against an anchor measured in the
// same run: hashing the 2,000 keys' 28 bytes with XXH3-64 and inserting them into an unordered
// multimap. The ratio counter is the goal (at most 4 with 500 transforms); the runs at 100 and
// 1,000 transforms show how it grows with the transform count.
#include "bench/bench_timing.h"
#include "lumara/frame/draw_call_matching.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

constexpr uint32_t drawCalls = 2000;

// One pair with one perspective projection whose draw calls each use one of the transforms, all
// automatic; the current workload's transforms have moved a little.
void fill(Lumara::Workload& w, uint32_t transforms, float moved) {
    w.addFramebufferPair(0x100000, 0, 2, 320, 0);
    Lumara::FramebufferPair& pair = w.framebufferPairs[0];
    pair.colorArea = Lumara::FixedRect(0, 0, 1280, 960);
    pair.addProjection(0, Lumara::Projection::Perspective);
    w.worldTransforms.clear();
    w.worldTransformGroups.clear();
    w.worldTransformFirstVertices.clear();
    for (uint32_t t = 0; t < transforms; ++t) {
        Lumara::Matrix4 m = Lumara::Matrix4::identity();
        m.m[12] = static_cast<float>(t) + moved;
        w.worldTransforms.push_back(m);
        w.worldTransformGroups.push_back(0);
        w.worldTransformFirstVertices.push_back(0);
    }
    for (uint32_t i = 0; i < drawCalls; ++i) {
        Lumara::DrawCall call;
        call.combineL = i;
        call.triangleCount = 2;
        call.minWorldTransformIndex = call.maxWorldTransformIndex = static_cast<uint16_t>(i % transforms);
        call.index = w.drawCallCount++;
        pair.addDrawCall(call);
    }
}

void BM_MatchDrawCallsVersusKeyAnchor(benchmark::State& bench) {
    const uint32_t transforms = static_cast<uint32_t>(bench.range(0));
    std::array<Lumara::Workload, 4> workloads;
    fill(workloads[1], transforms, 0.0f);
    fill(workloads[0], transforms, 0.5f);
    Lumara::DrawCallGroupSet current, previous;
    const uint32_t previousSlot = 1, currentSlot = 0;
    previous.groupDrawCalls(workloads.data(), &previousSlot, 1);
    current.groupDrawCalls(workloads.data(), &currentSlot, 1);

    std::array<std::array<uint32_t, 7>, drawCalls> keyWords{};
    for (uint32_t i = 0; i < drawCalls; ++i) keyWords[i] = {i, 0, 0, 0, 0, 2, 0xFFFFFFFF};
    std::unordered_multimap<uint64_t, uint64_t> anchorMap;

    double matchSeconds = 0;
    double anchorSeconds = 0;
    for (auto _ : bench) {
        matchSeconds += zanth_bench::seconds([&] {
            const Lumara::DrawCallMatchResults results =
                current.matchDrawCalls(nullptr, workloads.data(), previous, nullptr);
            benchmark::DoNotOptimize(results);
        });
        anchorSeconds += zanth_bench::seconds([&] {
            anchorMap.clear();
            for (uint32_t i = 0; i < drawCalls; ++i) anchorMap.emplace(XXH3_64bits(keyWords[i].data(), 28), i);
            benchmark::DoNotOptimize(anchorMap.size());
        });
    }
    bench.counters["paired"] = static_cast<double>(std::count_if(
        current.workloadRecords[0].worldTransforms.begin(), current.workloadRecords[0].worldTransforms.end(),
        [](const Lumara::TransformInterpolation& r) { return r.paired; }));
    bench.counters["matching_to_anchor_ratio"] = anchorSeconds > 0 ? matchSeconds / anchorSeconds : 0.0;
}
BENCHMARK(BM_MatchDrawCallsVersusKeyAnchor)->Arg(100)->Arg(500)->Arg(1000);

} // namespace
