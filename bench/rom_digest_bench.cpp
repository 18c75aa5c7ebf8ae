// Identification hashes a whole ROM (12 MiB for the known editions) with SHA-1 and
// XXH3-64 once per check; SHA-1 dominates.
#include "gamedata/byte_order.h"
#include "gamedata/rom_identity.h"
#include "gamedata/sha1.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<uint8_t> rom_image() {
    std::vector<uint8_t> rom(12 * 1024 * 1024);
    uint32_t x = 12345;
    for (auto& b : rom) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    const uint8_t word[4] = {0x80, 0x37, 0x12, 0x40};
    std::copy(word, word + 4, rom.begin());
    return rom;
}

void BM_Sha1Rom(benchmark::State& state) {
    const auto rom = rom_image();
    char hex[41];
    for (auto _ : state) {
        zanth::sha1_hex(rom, hex);
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rom.size()));
}
BENCHMARK(BM_Sha1Rom)->Unit(benchmark::kMillisecond);

// A .n64 dump: byte-order conversion plus both digests and the table walk.
void BM_IdentifyN64Image(benchmark::State& state) {
    const auto z64 = rom_image();
    std::vector<uint8_t> n64(z64.size());
    for (size_t i = 0; i < z64.size(); ++i) n64[i ^ 3] = z64[i];
    for (auto _ : state) {
        std::vector<uint8_t> image = n64;
        benchmark::DoNotOptimize(zanth::identify_image(image));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n64.size()));
}
BENCHMARK(BM_IdentifyN64Image)->Unit(benchmark::kMillisecond);

} // namespace
