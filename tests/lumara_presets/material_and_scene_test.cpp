// The draw-call material's layout and full-sync defaults, and a new scene preset's values.
#include "lumara/presets/material_attributes.h"
#include "lumara/presets/preset_scene.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace material_and_scene_test {

using Lumara::MaterialAttributes;

// The 27 words as the GPU's material array holds them.
std::vector<uint32_t> words(const MaterialAttributes& material) {
    // The copy length comes from the struct and the buffer length from the literal 27, so the two
    // must agree: 27 words of 4 bytes are 108 bytes. If the struct grows, this number has to grow
    // with it, or the copy runs past the vector.
    std::vector<uint32_t> result(27);
    std::memcpy(result.data(), &material, sizeof material);
    return result;
}

// Floats are compared as bit patterns so that they can share one table with the integer words.
// This is stricter than float equality: -0.0f and 0.0f compare equal as floats but have different
// bits.
uint32_t f(float value) {
    return std::bit_cast<uint32_t>(value);
}

TEST(MaterialAttributes, FullSyncDefaultsWordByWord) {
    // Depth compare and update on, depth mode opaque.
    const std::vector<uint32_t> expected = {
        f(0.25f), 0,    f(0), f(1), f(0), f(1), f(0), f(0),       f(0), f(0.5f), f(0.5f), f(0.5f), f(5), f(1),
        f(1),     f(0), f(0), f(1), f(0), f(0), f(0), 0xFFFFFFFF, f(0), f(0),    f(0),    f(0),    0};
    // The second argument lands in word 0, which is why the table starts with 0.25.
    EXPECT_EQ(words(MaterialAttributes::fullSyncDefaults(0x30, 0.25f)), expected);
    // A default-constructed material is all zero bits, so the full-sync defaults come from the
    // factory function and not from the constructor.
    EXPECT_EQ(words(MaterialAttributes()), std::vector<uint32_t>(27, 0));
}

// The rows pin the order of two tests on otherModeL. With both 0x0C00 bits set the decal result
// applies, even when the depth bits 0x30 are clear, as in the second row. Otherwise, clearing both
// 0x30 bits turns selfLight to 1 and the light mask to 0, while either bit alone is enough to keep
// the lit defaults.
TEST(MaterialAttributes, DepthModesAdjustTheDefaults) {
    struct Case {
        uint32_t otherModeL;
        float bias;
        float selfLight;
        uint32_t lightGroups;
    };
    const Case cases[] = {
        {0x0C00 | 0x30, 0.02f, 0.0f, 0xFFFFFFFF}, // decal with depth
        {0x0C00, 0.02f, 0.0f, 0xFFFFFFFF},        // decal wins over no depth
        {0x0000, 0.0f, 1.0f, 0},                  // no depth compare, no depth update
        {0x0010, 0.0f, 0.0f, 0xFFFFFFFF},         // compare only
        {0x0020, 0.0f, 0.0f, 0xFFFFFFFF},         // update only
        {0x0800, 0.0f, 1.0f, 0},                  // another depth mode without depth
    };
    for (const Case& c : cases) {
        const MaterialAttributes material = MaterialAttributes::fullSyncDefaults(c.otherModeL, 0.0f);
        EXPECT_EQ(material.depthOrderBias, c.bias) << std::hex << c.otherModeL;
        EXPECT_EQ(material.depthDecalBias, c.bias) << std::hex << c.otherModeL;
        for (float channel : material.selfLight) EXPECT_EQ(channel, c.selfLight) << std::hex << c.otherModeL;
        EXPECT_EQ(material.lightGroupMaskBits, c.lightGroups) << std::hex << c.otherModeL;
        // The defaults claim no enabled attributes, whichever depth case was taken.
        EXPECT_EQ(material.enabledAttributes, 0u);
    }
}

TEST(PresetScene, NewPresetValues) {
    const Lumara::PresetScene scene;
    EXPECT_TRUE(scene.enabled);
    EXPECT_TRUE(scene.estimateAmbientLight);
    EXPECT_EQ(scene.ambientLightIntensity, 0.03f);
    EXPECT_EQ(scene.ambientBaseColor[2], 0.03f);
    EXPECT_EQ(scene.ambientNoGIColor[0], 0.03f);
    EXPECT_EQ(scene.eyeLightDiffuseColor[1], 0.008f);
    EXPECT_EQ(scene.eyeLightSpecularColor[0], 0.004f);
    const float scalars[] = {scene.giDiffuseStrength, scene.giBackgroundStrength, scene.tonemapExposure,
                             scene.tonemapWhite,      scene.tonemapBlack,         scene.minLuminance,
                             scene.luminanceRange,    scene.lumaUpdateTime};
    const float expected[] = {1.5f, 0.5f, 0.35f, 1.05f, 0.0f, 0.3f, 0.0f, 1.1f};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(scalars[i], expected[i]) << i;
}

} // namespace material_and_scene_test
