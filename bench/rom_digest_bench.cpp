// Identification hashes a whole ROM (12 MiB for the known editions, 64 MiB at the most) with SHA-1
// and XXH3-64 once per check. Its goal is the speed of the system's own tools: at most 1.2 times
// `sha1sum` plus `xxhsum -H3` on the same file, measured in the same run (the tools' times include
// reading the file from the page cache and starting the process; identification here reads the file
// as well).
#include "gamedata/rom_identity.h"
#include "gamedata/sha1.h"
#include "platform/process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A .n64 dump (32-bit words reversed) of `mebibytes` of pseudo-random bytes, written once per size.
fs::path dump_file(int mebibytes) {
    const fs::path path =
        fs::temp_directory_path() / ("zanth_bench_rom_" + std::to_string(mebibytes) + ".n64");
    if (fs::exists(path) && fs::file_size(path) == size_t(mebibytes) << 20) return path;
    std::vector<uint8_t> rom(size_t(mebibytes) << 20);
    uint32_t x = 12345;
    for (auto& b : rom) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    const uint8_t word[4] = {0x40, 0x12, 0x37, 0x80};
    std::copy(word, word + 4, rom.begin());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), std::streamsize(rom.size()));
    return path;
}

void BM_Sha1(benchmark::State& state) {
    std::vector<uint8_t> data(size_t(state.range(0)) << 20, 0x5A);
    char hex[41];
    for (auto _ : state) {
        zanth::sha1_hex(data, hex);
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Sha1)->Arg(12)->Unit(benchmark::kMillisecond);

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Identification of the dump (reading it, its byte order, both digests and the table walk) against the
// system's tools on the same file, one after the other; the counter is the ratio of the two times.
void BM_IdentifyAgainstSystemTools(benchmark::State& state) {
    const fs::path path = dump_file(int(state.range(0)));
    std::string output;
    double identify_seconds = 0;
    double tools_seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(zanth::identify_rom(path));
        identify_seconds += seconds_since(start);
        start = std::chrono::steady_clock::now();
        zanth::platform::run_process_captured({"sha1sum", path.string()}, output);
        zanth::platform::run_process_captured({"xxhsum", "-H3", path.string()}, output);
        tools_seconds += seconds_since(start);
    }
    state.counters["identify_ms"] = 1000 * identify_seconds / double(state.iterations());
    state.counters["tools_ms"] = 1000 * tools_seconds / double(state.iterations());
    state.counters["identify_to_tools_ratio"] = identify_seconds / tools_seconds;
}
BENCHMARK(BM_IdentifyAgainstSystemTools)->Arg(12)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
