// Applying a BPS patch that builds an 8 MiB image from a source of the same size, against copying
// that image into a new buffer and taking its CRC-32 in the same run. Goal: a ratio of at most 4.
#include "mods/bps_patch.h"
#include "tests/mods/bps_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t image_size = 8u << 20;

// A ROM hack's shape: most of the image in place, some blocks moved, new code and data, fills.
Bytes edited(const Bytes& source, std::mt19937& random) {
    Bytes target;
    target.reserve(image_size);
    while (target.size() < image_size) {
        const std::size_t length = 256 + random() % 65536;
        switch (random() % 8) {
        case 0: // moved
        {
            const std::size_t start = random() % (source.size() - length);
            target.insert(target.end(), source.begin() + std::ptrdiff_t(start),
                          source.begin() + std::ptrdiff_t(start + length));
            break;
        }
        case 1: // new
            for (std::size_t i = 0; i < length / 8; ++i)
                target.push_back(static_cast<std::uint8_t>(random()));
            break;
        case 2: // a fill
            target.insert(target.end(), length, 0xFF);
            break;
        default: { // in place
            const std::size_t start = target.size();
            const std::size_t end = std::min(source.size(), start + length);
            target.insert(target.end(), source.begin() + std::ptrdiff_t(start),
                          source.begin() + std::ptrdiff_t(end));
            break;
        }
        }
    }
    target.resize(image_size);
    return target;
}

void BM_BpsApplyVersusCopyAndCrc(benchmark::State& state) {
    std::mt19937 random(8);
    Bytes source(image_size);
    for (std::uint8_t& byte : source) byte = static_cast<std::uint8_t>(random() % 7 == 0 ? random() : 0);
    const Bytes target = edited(source, random);
    const Bytes patch = bps_test::encode_bps(source, target);
    double apply_seconds = 0;
    double copy_seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        Bytes result;
        const int applied = vexil::mods::apply_bps_patch(source, patch, result);
        apply_seconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        Bytes copy(target.begin(), target.end());
        benchmark::DoNotOptimize(vexil::mods::crc32(copy));
        copy_seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (applied != 0 || result != target) {
            state.SkipWithError("the patch did not apply");
            return;
        }
    }
    state.counters["patch_bytes"] = static_cast<double>(patch.size());
    state.counters["apply_to_copy_and_crc_ratio"] = apply_seconds / copy_seconds;
}
BENCHMARK(BM_BpsApplyVersusCopyAndCrc)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
