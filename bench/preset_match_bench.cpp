// The draw-call presets' lookup at the end of a frame: a key already seen costs one hash and a map
// lookup; a new key is matched against every preset once. Both with a library of 64 presets.
#include "lumara/presets/preset_draw_call_library.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Library {
    Lumara::PresetDrawCallLibrary drawCalls;
    std::map<std::string, Lumara::PresetMaterial> materials;

    Library() {
        for (uint32_t i = 0; i < 64; ++i) {
            Lumara::PresetDrawCall& preset = drawCalls.presetMap["preset_" + std::to_string(i)];
            preset.key.tmemHashes = {0x1000 + i, 0x2000 + i};
            preset.key.combineL = i;
            preset.mask.attribute = Lumara::DrawCallTest::Texture | Lumara::DrawCallTest::Combine;
            preset.materialPresetName = "material_" + std::to_string(i % 8);
            materials[preset.materialPresetName];
        }
    }
};

void BM_FindMaterialsSeenKey(benchmark::State& state) {
    Library library;
    Lumara::DrawCallKey key;
    key.tmemHashes = {0x1005, 0x2005};
    key.combineL = 5;
    library.drawCalls.findMaterials(key, library.materials);
    for (auto _ : state)
        benchmark::DoNotOptimize(library.drawCalls.findMaterials(key, library.materials).size());
}
BENCHMARK(BM_FindMaterialsSeenKey);

void BM_FindMaterialsNewKey(benchmark::State& state) {
    Library library;
    Lumara::DrawCallKey key;
    key.tmemHashes = {0x1005, 0x2005};
    for (auto _ : state) {
        ++key.geometryMode; // a hash not seen yet
        benchmark::DoNotOptimize(library.drawCalls.findMaterials(key, library.materials).size());
    }
}
BENCHMARK(BM_FindMaterialsNewKey);

} // namespace
