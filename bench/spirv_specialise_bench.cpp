// Specialising the raster pixel module. Goals, as ratios measured in the same run:
//   parse_per_xxh3 <= 10: parsing a module costs at most ten XXH3-64 passes over its bytes (a raw read);
//   run_per_parse <= 5: one optimising specialisation costs at most five parses.
// The module is the GLSL pixel program of the shader tests, compiled and lowered by the build.
#include "lumara/shaders/spirv_optimizer.h"
#include "lumara/shaders/spirv_shader.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint32_t> pixelModule() {
    std::ifstream in(ZANTH_BENCH_PIXEL_MODULE, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

template <typename Work> double nanoseconds(int repeats, Work&& work) {
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i) work(i);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

constexpr int repeats = 64;

void BM_SpirvParseVersusXxh3(benchmark::State& state) {
    const std::vector<uint32_t> module = pixelModule();
    if (module.empty()) {
        state.SkipWithError("pixel module missing");
        return;
    }
    const size_t bytes = module.size() * 4;
    Lumara::SpirvShader shader;
    double parseNs = 0;
    double hashNs = 0;
    for (auto _ : state) {
        parseNs +=
            nanoseconds(repeats, [&](int) { benchmark::DoNotOptimize(shader.parse(module.data(), bytes)); });
        hashNs +=
            nanoseconds(repeats, [&](int) { benchmark::DoNotOptimize(XXH3_64bits(module.data(), bytes)); });
    }
    const double runs = double(state.iterations()) * repeats;
    state.counters["module_bytes"] = double(bytes);
    state.counters["parse_ns"] = parseNs / runs;
    state.counters["xxh3_ns"] = hashNs / runs;
    state.counters["parse_per_xxh3"] = parseNs / hashNs;
}
BENCHMARK(BM_SpirvParseVersusXxh3)->Unit(benchmark::kMillisecond);

void BM_SpirvRunVersusParse(benchmark::State& state) {
    const std::vector<uint32_t> module = pixelModule();
    const size_t bytes = module.size() * 4;
    Lumara::SpirvShader parsed(module.data(), bytes);
    if (parsed.empty()) {
        state.SkipWithError("pixel module does not parse");
        return;
    }
    // Descriptions that differ from run to run, as the shader threads see them.
    std::vector<std::vector<Lumara::SpirvSpecConstant>> descriptions(repeats);
    for (int d = 0; d < repeats; ++d) {
        for (uint32_t id = 0; id < 5; ++id)
            descriptions[d].push_back({id, {uint32_t(d) * 0x9E3779B9u ^ (id << 24)}});
    }
    Lumara::SpirvShader shader;
    std::vector<uint8_t> output;
    double parseNs = 0;
    double runNs = 0;
    for (auto _ : state) {
        parseNs +=
            nanoseconds(repeats, [&](int) { benchmark::DoNotOptimize(shader.parse(module.data(), bytes)); });
        runNs += nanoseconds(repeats, [&](int d) {
            benchmark::DoNotOptimize(
                Lumara::SpirvOptimizer::run(parsed, descriptions[d].data(), 5, output, true));
        });
    }
    const double runs = double(state.iterations()) * repeats;
    state.counters["parse_ns"] = parseNs / runs;
    state.counters["run_ns"] = runNs / runs;
    state.counters["run_per_parse"] = runNs / parseNs;
}
BENCHMARK(BM_SpirvRunVersusParse)->Unit(benchmark::kMillisecond);

} // namespace
