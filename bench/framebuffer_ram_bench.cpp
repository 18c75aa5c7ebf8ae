// Framebuffer bytes between guest memory and the GPU, measured against plain loops in the same run:
// the vector word swap against the one-word-at-a-time swap over 1 MiB (goal: scalar / vector >= 4),
// and the detection of CPU writes over four tracked 320x240 16-bit framebuffers against a bare
// XXH3-64 of the same bytes (goal: detection / hash <= 1.2).
#include "bench/bench_timing.h"
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/framebuffer_ram_copy.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <chrono>
#include <vector>

namespace {

using zanth_bench::seconds;

// In place, as read-backs swap guest memory.
void BM_WordSwapVectorVersusScalar(benchmark::State& state) {
    constexpr size_t words = (1u << 20) / 4;
    std::vector<uint32_t> source(words);
    for (size_t i = 0; i < words; i++) source[i] = static_cast<uint32_t>(i * 2654435761u);
    double vectorSeconds = 0;
    double scalarSeconds = 0;
    for (auto _ : state) {
        vectorSeconds += seconds([&] {
            Lumara::swapWords32(source.data(), source.data(), words);
            benchmark::DoNotOptimize(source.data());
        });
        scalarSeconds += seconds([&] {
            Lumara::swapWords32Scalar(source.data(), source.data(), words);
            benchmark::DoNotOptimize(source.data());
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * words * 4);
    state.counters["scalar_to_vector_ratio"] = vectorSeconds > 0 ? scalarSeconds / vectorSeconds : 0.0;
}
BENCHMARK(BM_WordSwapVectorVersusScalar);

void BM_ChangeDetectionVersusRawHash(benchmark::State& state) {
    constexpr uint32_t bytes = 320 * 240 * 2;
    constexpr uint32_t framebuffers = 4;
    constexpr uint32_t rdramSize = 8u << 20;
    std::vector<uint8_t> rdram(rdramSize);
    for (uint32_t i = 0; i < rdramSize; i++) rdram[i] = static_cast<uint8_t>(i * 31 + (i >> 11));
    Lumara::FramebufferManager manager;
    for (uint32_t f = 0; f < framebuffers; f++) {
        Lumara::Framebuffer& framebuffer = manager.get(0x100000 + f * 0x40000, 2, 320, 240);
        framebuffer.maxBytes = bytes;
    }
    manager.hashTrackedRAM(rdram.data(), rdramSize);
    std::vector<Lumara::Framebuffer*> changed;
    double detectionSeconds = 0;
    double hashSeconds = 0;
    for (auto _ : state) {
        detectionSeconds += seconds([&] {
            manager.findChangedFramebuffers(rdram.data(), rdramSize, changed, false);
            benchmark::DoNotOptimize(changed.data());
        });
        hashSeconds += seconds([&] {
            for (uint32_t f = 0; f < framebuffers; f++) {
                benchmark::DoNotOptimize(XXH3_64bits(rdram.data() + 0x100000 + f * 0x40000, bytes));
            }
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes * framebuffers);
    state.counters["detection_to_hash_ratio"] = hashSeconds > 0 ? detectionSeconds / hashSeconds : 0.0;
}
BENCHMARK(BM_ChangeDetectionVersusRawHash);

} // namespace
