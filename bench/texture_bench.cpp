// The texture side's per-draw costs, each against its floor in the same run: the current TMEM hash
// of a 32x32 RGBA16 tile against XXH3-64 over the same 2,048 bytes (goal: a ratio of at most 2), and
// the texture map's use of 4,096 resident hashes, with the cache's lock, against
// std::unordered_map::find of the same keys (goal: at most 2): the renderer asks for a frame's tiles
// at once (`useTextures`), taking the lock once per frame, and per call (`useTexture`), once per tile.
#include "lumara/textures/texture_cache_source.h"
#include "lumara/textures/texture_map.h"
#include "lumara/textures/tmem_hash.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <array>
#include <ctime>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Thread CPU time: the two sides of a ratio are measured alike on a machine that other work shares.
struct Clock {
    using time_point = double;
    static double now() {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
    }
};

double seconds(double start) {
    return Clock::now() - start;
}

void BM_HashTMEMVersusXXH3(benchmark::State& state) {
    std::mt19937 random(5);
    std::array<uint8_t, 4096> tmem;
    for (uint8_t& byte : tmem) byte = uint8_t(random());
    Lumara::TileDescriptor tile;
    tile.fmt = 0;
    tile.siz = 2;
    tile.line = 8; // 64-byte rows, back to back
    constexpr int repeats = 4000;
    double hashSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < repeats; ++i) {
            benchmark::DoNotOptimize(
                Lumara::hashTMEM(tmem.data(), tile, 32, 32, 0, Lumara::tmemHashCurrentVersion));
        }
        hashSeconds += seconds(start);
        start = Clock::now();
        for (int i = 0; i < repeats; ++i) {
            benchmark::DoNotOptimize(XXH3_64bits(tmem.data(), 2048));
        }
        floorSeconds += seconds(start);
    }
    state.counters["hash_to_xxh3_ratio"] = hashSeconds / floorSeconds;
}
BENCHMARK(BM_HashTMEMVersusXXH3)->Unit(benchmark::kMillisecond)->Iterations(200);

// Uses the texture map's 4,096 hashes, a frame at a time, the lock taken once per frame (`batched`)
// or once per hash.
void useTextureVersusMapFind(benchmark::State& state, bool batched) {
    constexpr uint32_t count = 4096;
    std::mt19937_64 random(9);
    std::vector<uint64_t> keys(count);
    Lumara::TextureMap map;
    std::unordered_map<uint64_t, uint32_t> plain;
    for (uint32_t i = 0; i < count; ++i) {
        keys[i] = random();
        auto texture = std::make_unique<Lumara::Texture>();
        texture->width = 32;
        texture->height = 32;
        map.add(keys[i], 1, std::move(texture));
        plain[keys[i]] = i;
    }
    std::shuffle(keys.begin(), keys.end(), random);
    std::mutex textureMapMutex;
    std::vector<Lumara::TextureUse> uses(count);
    uint64_t frame = 2;
    double useSeconds = 0;
    double findSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (batched) {
            std::lock_guard<std::mutex> lock(textureMapMutex);
            Lumara::TextureCacheSource::useSlots(map, keys.data(), count, frame, uses.data());
            benchmark::DoNotOptimize(uses.data());
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                std::lock_guard<std::mutex> lock(textureMapMutex);
                Lumara::TextureCacheSource::useSlots(map, &keys[i], 1, frame, &uses[i]);
                benchmark::DoNotOptimize(uses[i].index);
            }
        }
        useSeconds += seconds(start);
        start = Clock::now();
        for (uint64_t key : keys) benchmark::DoNotOptimize(plain.find(key)->second);
        findSeconds += seconds(start);
        ++frame;
    }
    state.counters["use_to_find_ratio"] = useSeconds / findSeconds;
}

void BM_UseTexturesVersusMapFind(benchmark::State& state) {
    useTextureVersusMapFind(state, true);
}
BENCHMARK(BM_UseTexturesVersusMapFind)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_UseTextureVersusMapFind(benchmark::State& state) {
    useTextureVersusMapFind(state, false);
}
BENCHMARK(BM_UseTextureVersusMapFind)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
