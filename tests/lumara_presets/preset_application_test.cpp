// Applying matched material presets and their lights: field by field, last preset wins, light
// placement, radius and tints, the light cap, and the pass over a fake workload.
#include "lumara/frame/draw_call_presets.h"
#include "lumara/presets/preset_application.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace preset_application_test {

using Lumara::LightDescription;
using Lumara::MaterialAttributes;
using Lumara::PresetMaterial;

// Comparing all 27 words also catches a write to a field that the test does not name.
std::vector<uint32_t> words(const MaterialAttributes& material) {
    std::vector<uint32_t> result(27);
    std::memcpy(result.data(), &material, sizeof material);
    return result;
}

// A preset whose every field holds 100 + its word number, with the given bits enabled.
PresetMaterial markedPreset(uint32_t enabled) {
    PresetMaterial preset;
    // The description is filled as a run of floats, so word 12 holds 112.0f, for instance. The
    // loop stops at word 25, and the integer fields are then set by name: the light mask is word
    // 21, hence 121 as an integer.
    float* floats = reinterpret_cast<float*>(&preset.description);
    for (int i = 0; i < 26; ++i) floats[i] = 100.0f + float(i);
    preset.description.lightGroupMaskBits = 121;
    // No enable bit covers this field, so the value would show up in the result if the whole
    // description were copied.
    preset.description.reserved = 0xDEAD;
    preset.description.enabledAttributes = enabled;
    return preset;
}

struct Applied {
    MaterialAttributes material = MaterialAttributes::fullSyncDefaults(0x30, 0.0f);
    // It starts as true, so a false result can come only from an applied preset.
    bool interpolation = true;
    std::vector<LightDescription> lights;
    size_t dropped = 0;
};

// Runs the presets in vector order on top of fresh full-sync defaults. The default capacity of 100
// is far above what these tests place, so lights are dropped only where a test passes a smaller
// one.
Applied apply(const std::vector<PresetMaterial>& materials, const Lumara::PresetLightsLibrary& lights = {},
              const Lumara::PresetLightPlacement& placement = {}, size_t capacity = 100) {
    Applied applied;
    std::vector<uint32_t> indices(materials.size());
    // The index list is the identity, 0 to n - 1, so the position in the vector is the order of
    // application and the last element wins.
    for (uint32_t i = 0; i < indices.size(); ++i) indices[i] = i;
    applied.dropped = Lumara::applyMaterialPresets(indices, materials, lights, placement, applied.material,
                                                   applied.interpolation, applied.lights, capacity);
    return applied;
}

// Each row enables one bit, or a group that covers nothing, and expects the remaining words to
// keep their defaults. For 0x80, words 9 to 11 become 109, 110 and 111. The last two rows show
// that 0x1000 and the bits from 0x80000 up change nothing. Words 1 and 26 appear in no row, so the
// preset's own enable bits must not reach the material.
TEST(MaterialApplication, EachBitCopiesItsFieldOnly) {
    // bit -> the words it covers
    const std::vector<std::pair<uint32_t, std::vector<int>>> fields = {
        {0x1, {2}},
        {0x2, {3}},
        {0x4, {4}},
        {0x8, {5}},
        {0x10, {6}},
        {0x20, {7}},
        {0x40, {8}},
        {0x80, {9, 10, 11}},
        {0x100, {12}},
        {0x200, {13}},
        {0x400, {14}},
        {0x800, {15}},
        {0x40000, {16}},
        {0x2000, {17}},
        {0x4000, {18, 19, 20}},
        {0x8000, {21}},
        {0x10000, {22, 23, 24, 25}},
        {0x20000, {0}},
        {0x1000, {}},
        {0xFFF80000, {}},
    };
    const std::vector<uint32_t> defaults = words(MaterialAttributes::fullSyncDefaults(0x30, 0.0f));
    for (const auto& [bit, covered] : fields) {
        const PresetMaterial preset = markedPreset(bit);
        std::vector<uint32_t> expected = defaults;
        for (int word : covered) expected[word] = words(preset.description)[word];
        EXPECT_EQ(words(apply({preset}).material), expected) << std::hex << bit;
    }
}

// Fields are merged one by one and not preset by preset. The first preset sets specularExponent
// and uvDetailScale, the second sets specularExponent alone, so the result has 20 from the second
// and 103 from the first.
TEST(MaterialApplication, LastPresetWins) {
    PresetMaterial first = markedPreset(0x100 | 0x2);
    first.description.specularExponent = 10.0f;
    first.interpolationEnabled = false;
    PresetMaterial second = markedPreset(0x100);
    second.description.specularExponent = 20.0f;
    PresetMaterial third = markedPreset(0);
    third.interpolationEnabled = false;

    const Applied applied = apply({first, second});
    EXPECT_EQ(applied.material.specularExponent, 20.0f);
    EXPECT_EQ(applied.material.uvDetailScale, first.description.uvDetailScale);
    EXPECT_TRUE(applied.interpolation); // the later preset's, though it sets one bit only

    // Interpolation has no enable bit: the last applied preset decides it, while the exponent of
    // the preset before it stays.
    EXPECT_FALSE(apply({second, third}).interpolation); // even with no bit set
    EXPECT_EQ(apply({second, third}).material.specularExponent, 20.0f);
}

// Position and attenuation radius are multiplied by lightScale, and the placement's position is
// added after the scaling: 10 + 1 * 2 = 12, 2 * 2 = 4, 3 * 2 = 6, and 100 * 2 = 200. The point
// radius and the direction are left unscaled.
TEST(LightApplication, PlacementRadiusAndTints) {
    LightDescription light;
    light.position[0] = 1.0f;
    light.position[1] = 2.0f;
    light.position[2] = 3.0f;
    light.direction[1] = -1.0f;
    light.attenuationRadius = 100.0f;
    light.pointRadius = 7.0f;
    for (float& c : light.diffuseColor) c = 1.0f;
    for (float& c : light.specularColor) c = 0.5f;

    PresetMaterial material;
    material.lightScale = 2.0f;
    const Lumara::PresetLightPlacement placement{
        {10, 0, 0}, {0.5f, 1.0f, 0.0f, 0.25f}, {0.0f, 0.5f, 1.0f, 0.5f}};
    LightDescription placed = Lumara::placePresetLight(light, material, placement);
    EXPECT_EQ(std::vector<float>(placed.position, placed.position + 3), (std::vector<float>{12, 4, 6}));
    EXPECT_EQ(placed.attenuationRadius, 200.0f);
    EXPECT_EQ(placed.pointRadius, 7.0f);
    EXPECT_EQ(placed.direction[1], -1.0f);
    EXPECT_EQ(placed.diffuseColor[0], 1.0f);

    // Each factor mixes from 1 towards the placement's color or alpha. A prim color tint of 0.5
    // with red 0.5 gives 0.75, so specular red is 0.5 * 0.75 = 0.375. Alpha acts on the radius
    // instead: an env attenuation of 0.5 with alpha 0.5 gives 200 * 0.75 = 150. In the last row
    // the factors multiply: 200 * 0.25 * 0.5 = 25.
    struct Tint {
        float primColor, primAlpha, envColor, envAlpha;
        std::vector<float> diffuse;
        float specularRed;
        float radius;
    };
    const Tint tints[] = {
        {1.0f, 0, 0, 0, {0.5f, 1.0f, 0.0f}, 0.25f, 200.0f},
        {0.5f, 0, 0, 0, {0.75f, 1.0f, 0.5f}, 0.375f, 200.0f},
        {0, 1.0f, 0, 0, {1, 1, 1}, 0.5f, 50.0f},
        {0, 0, 1.0f, 0, {0.0f, 0.5f, 1.0f}, 0.0f, 200.0f},
        {0, 0, 0, 0.5f, {1, 1, 1}, 0.5f, 150.0f},
        {1.0f, 1.0f, 1.0f, 1.0f, {0.0f, 0.5f, 0.0f}, 0.0f, 25.0f},
    };
    // One material is reused, so all four factors are assigned on every pass; a skipped one would
    // carry over from the row before.
    for (const Tint& t : tints) {
        material.lightPrimColorTint = t.primColor;
        material.lightPrimAlphaAttenuation = t.primAlpha;
        material.lightEnvColorTint = t.envColor;
        material.lightEnvAlphaAttenuation = t.envAlpha;
        placed = Lumara::placePresetLight(light, material, placement);
        EXPECT_EQ(std::vector<float>(placed.diffuseColor, placed.diffuseColor + 3), t.diffuse) << t.primColor;
        EXPECT_EQ(placed.specularColor[0], t.specularRed) << t.primColor;
        EXPECT_EQ(placed.attenuationRadius, t.radius) << t.primColor;
    }
}

TEST(LightApplication, EnabledLightsOfNamedPresetsUpToTheCapacity) {
    Lumara::PresetLightsLibrary library;
    Lumara::PresetLights& lamps = library.presetMap["lamps"];
    lamps.enabled = false; // the preset's own flag is not consulted
    // "b" is inserted before "a" so that the check on name order below cannot pass through
    // insertion order.
    lamps.lights["b"].description.groupBits = 2;
    lamps.lights["a"].description.groupBits = 1;
    lamps.lights["c"].enabled = false;
    library.presetMap["dark"].lights["x"].enabled = false;

    PresetMaterial withLamps;
    withLamps.lightPresetName = "lamps";
    PresetMaterial withDark;
    withDark.lightPresetName = "dark";
    // A light preset name that is not in the library adds no lights, but the material's own fields
    // must still be applied.
    PresetMaterial withMissing = markedPreset(0x100);
    withMissing.lightPresetName = "missing";

    // "lamps" gives two enabled lights each time it is applied, so naming it twice yields 2 + 0 +
    // 0 + 2 = 4. Repeated lights are not merged.
    Applied applied = apply({withLamps, withDark, withMissing, withLamps}, library);
    ASSERT_EQ(applied.lights.size(), 4u);
    EXPECT_EQ(applied.lights[0].groupBits, 1u); // name order
    EXPECT_EQ(applied.lights[1].groupBits, 2u);
    EXPECT_EQ(applied.material.specularExponent, withMissing.description.specularExponent);
    EXPECT_EQ(applied.dropped, 0u);

    // Four enabled lights meet a capacity of 3, so one is dropped and counted. The disabled "c" is
    // not part of that count.
    applied = apply({withLamps, withLamps}, library, {}, 3);
    EXPECT_EQ(applied.lights.size(), 3u);
    EXPECT_EQ(applied.dropped, 1u);
}

TEST(WorkloadPresetPass, DefaultsMatchesLightsAndTheMaterialArray) {
    Lumara::Workload workload;
    workload.framebufferPairs.resize(1);
    Lumara::FramebufferPair& pair = workload.framebufferPairs[0];
    pair.addProjection(0, Lumara::Projection::Perspective);
    Lumara::DrawCall decal;
    // 0x0C30 has the decal bits and both depth bits set, so this call starts from the decal
    // defaults.
    decal.otherModeL = 0x0C30;
    decal.combineL = 0xC0FFEE;
    decal.primColor[0] = decal.primColor[1] = decal.primColor[2] = decal.primColor[3] = 1.0f;
    decal.maxWorldTransformIndex = 1;
    Lumara::DrawCall flat;
    flat.otherModeL = 0;
    // The index lies outside the two world transforms set up below; the call must still get its
    // material.
    flat.maxWorldTransformIndex = 0xFFFF; // no triangle
    pair.addDrawCall(decal);
    pair.addDrawCall(flat);
    workload.pairCount = 1;
    workload.worldTransforms.resize(2, Lumara::Matrix4::identity());
    // Element 12 is the x translation, which moves the decal's light by 10.
    workload.worldTransforms[1].m[12] = 10.0f;

    Lumara::PresetLibraries libraries;
    Lumara::PresetDrawCall& byCombiner = libraries.drawCalls.presetMap["by combiner"];
    byCombiner.key.combineL = 0xC0FFEE;
    // The decal sets combineL alone, so this different combineH must not prevent the match under
    // the Combine test.
    byCombiner.key.combineH = 0x1234;
    byCombiner.mask.attribute = Lumara::DrawCallTest::Combine;
    byCombiner.materialPresetName = "glow";
    PresetMaterial& glow = libraries.materials.presetMap["glow"];
    glow.description.roughnessFactor = 0.75f;
    glow.description.enabledAttributes = Lumara::MaterialAttribute::RoughnessFactor;
    glow.interpolationEnabled = false;
    glow.lightPresetName = "lamp";
    libraries.lights.presetMap["lamp"].lights["point_01"].description.position[1] = 1.0f;

    EXPECT_EQ(Lumara::applyDrawCallPresets(workload, libraries, 0.5f), 0u);
    const Lumara::Projection& projection = pair.projections[0];
    const Lumara::DrawCall& first = projection.drawCalls[0];
    // The three values come from three sources: the decal default, the mix passed as the last
    // argument, and the preset. The first two survive because the preset enables roughness alone.
    EXPECT_EQ(first.material.depthDecalBias, 0.02f);
    EXPECT_EQ(first.material.rspLightDiffuseMix, 0.5f);
    EXPECT_EQ(first.material.roughnessFactor, 0.75f);
    // The flag carries the interpolation result: false from the matched preset here, and true for
    // the second call, which matches no preset.
    EXPECT_FALSE(first.presetFlag);
    const Lumara::DrawCall& second = projection.drawCalls[1];
    EXPECT_EQ(words(second.material), words(MaterialAttributes::fullSyncDefaults(0, 0.5f)));
    EXPECT_TRUE(second.presetFlag);

    // The workload's material array follows the draw order and holds the same words as the
    // materials in the draw calls, so both must be written together.
    ASSERT_EQ(workload.materials.size(), 2u);
    EXPECT_EQ(words(workload.materials[0]), words(first.material));
    EXPECT_EQ(words(workload.materials[1]), words(second.material));
    // The light sits at local (0, 1, 0), and transform 1 moves it to (10, 1, 0). The unmatched
    // second call adds none.
    ASSERT_EQ(workload.lights.size(), 1u);
    EXPECT_EQ(std::vector<float>(workload.lights[0].position, workload.lights[0].position + 3),
              (std::vector<float>{10, 1, 0}));
}

} // namespace preset_application_test
