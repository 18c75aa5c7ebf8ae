// Chunk decoding throughput (bytes of output per second) on the shared packed-chunk
// fixtures, per method.
#include "gamedata/erz.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Returns the contents of each file whose name ends in, say, ".m1.packed" for method 1. With the
// error code, a missing directory yields an empty list instead of an exception.
std::vector<std::vector<uint8_t>> fixtures_of_method(int method) {
    std::vector<std::vector<uint8_t>> found;
    fs::path dir = fs::path(ZANTH_SHARED_TESTDATA) / "packed-chunks";
    std::error_code ec;
    std::string suffix = ".m" + std::to_string(method) + ".packed";
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        // The length test must come first: for a shorter name the subtraction would wrap and
        // compare would throw.
        if (name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        found.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return found;
}

void BM_ErzUnpack(benchmark::State& state) {
    int method = static_cast<int>(state.range(0));
    // Files are read before the timed loop, so disk access does not count.
    auto fixtures = fixtures_of_method(method);
    if (fixtures.empty()) {
        state.SkipWithError("shared packed-chunk fixtures absent");
        return;
    }
    // One output buffer is shared by all chunks and rounds.
    std::vector<uint8_t> out;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& packed : fixtures) {
            zanth::erz::Header header{};
            std::string error;
            if (!zanth::erz::unpack(packed.data(), packed.size(), out, header, error, true)) {
                state.SkipWithError(error.c_str());
                return;
            }
            // Sums output over all rounds, as SetBytesProcessed expects a total: two chunks of
            // 4096 bytes in 10 rounds make 81920.
            bytes += header.unpacked_size;
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(bytes);
}

// Each Arg is a separate run, and its number picks the fixture suffix.
BENCHMARK(BM_ErzUnpack)->Arg(1)->Arg(2)->ArgName("method")->Unit(benchmark::kMicrosecond);

} // namespace
