// A projection's light list: lights of one direction pooled by the weight of their colours, and the
// strongest pooled light turned into the projection's distant light, or a default one.
#include "lumara/frame/light_list.h"

#include <gtest/gtest.h>

#include <cmath>

namespace light_list_test {

using Lumara::LightList;

// A console light record: colour bytes and the point-light marker, the colour again, direction bytes.
LightList::RawLight light(uint8_t r, uint8_t g, uint8_t b, int8_t x, int8_t y, int8_t z, uint8_t marker = 0) {
    // Widening each byte to uint32_t before shifting keeps it unsigned: a uint8_t would promote to
    // int, and 255 shifted by 24 does not fit there. Red lands in the top byte and the marker in
    // the lowest.
    const uint32_t color = uint32_t{r} << 24 | uint32_t{g} << 16 | uint32_t{b} << 8 | marker;
    // Going through uint8_t first stops a negative component from sign-extending over its
    // neighbours: -127 becomes 0x81, not 0xFFFFFF81.
    const uint32_t direction =
        uint32_t{uint8_t(x)} << 24 | uint32_t{uint8_t(y)} << 16 | uint32_t{uint8_t(z)} << 8;
    return {color, color, direction, 0};
}

TEST(LightList, SameDirectionPoolsByWeight) {
    LightList list;
    list.addLight(light(255, 0, 0, 0, 127, 0), false);
    list.addLight(light(0, 255, 0, 0, 127, 0), false);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_FLOAT_EQ(list.entries[0].weightSum, 2.0f);
    EXPECT_FLOAT_EQ(list.entries[0].direction[1], 1.0f);

    // Red and green each add 1 to their channel, and dividing by the pooled weight of 2 gives 0.5.
    // The unit direction (0, 1, 0) times the distance of 100 gives the position.
    const Lumara::LightRecord picked = list.pickStrongest(1.0f, 100.0f);
    EXPECT_FLOAT_EQ(picked.diffuseColor[0], 0.5f);
    EXPECT_FLOAT_EQ(picked.diffuseColor[1], 0.5f);
    EXPECT_FLOAT_EQ(picked.diffuseColor[2], 0.0f);
    EXPECT_FLOAT_EQ(picked.position[1], 100.0f);
}

TEST(LightList, EmptyListGivesTheDefaultLight) {
    const Lumara::LightRecord picked = LightList{}.pickStrongest(1.5f, 25000.0f);
    // The first argument scales the default colour, here to 1.2, 1.05 and 0.9, and specular is
    // half of that.
    const float diffuse[3] = {0.8f * 1.5f, 0.7f * 1.5f, 0.6f * 1.5f};
    for (int c = 0; c < 3; c++) {
        EXPECT_FLOAT_EQ(picked.diffuseColor[c], diffuse[c]);
        EXPECT_FLOAT_EQ(picked.specularColor[c], diffuse[c] * 0.5f);
    }
    // The position uses the normalised direction: (0.5, 1, 0) has length 1.1180, giving 0.4472 and
    // 0.8944 before the distance is applied.
    EXPECT_NEAR(picked.position[0], 0.4472136f * 25000.0f, 0.01f);
    EXPECT_NEAR(picked.position[1], 0.8944272f * 25000.0f, 0.01f);
    EXPECT_EQ(picked.position[2], 0.0f);
    EXPECT_EQ(picked.direction[0], 0.5f); // not normalised
    EXPECT_EQ(picked.direction[1], 1.0f);
    EXPECT_EQ(picked.attenuationRadius, 1e11f);
    EXPECT_EQ(picked.pointRadius, 250.0f);
    EXPECT_EQ(picked.spotFalloffCosine, 1.0f);
    EXPECT_EQ(picked.spotMaxCosine, 1.0f);
    EXPECT_EQ(picked.shadowOffset, 0.0f);
    EXPECT_EQ(picked.attenuationExponent, 1.0f);
    EXPECT_EQ(picked.flickerIntensity, 0.0f);
    EXPECT_EQ(picked.groupBits, 1u);
}

TEST(LightList, HeaviestEntryWinsFirstOnTiesBlackNever) {
    LightList list;
    // Coming first gives this light no advantage, because an entry of weight 0 is not picked.
    list.addLight(light(0, 0, 0, 127, 0, 0), false); // weight 0
    list.addLight(light(0, 0, 255, 0, 0, 127), false);
    list.addLight(light(255, 0, 0, 0, -127, 0), false); // same weight, later
    const Lumara::LightRecord picked = list.pickStrongest(1.0f, 10.0f);
    EXPECT_FLOAT_EQ(picked.diffuseColor[2], 1.0f);
    EXPECT_FLOAT_EQ(picked.position[2], 10.0f);

    LightList black;
    black.addLight(light(0, 0, 0, 127, 0, 0), false);
    EXPECT_FLOAT_EQ(black.pickStrongest(1.0f, 10.0f).diffuseColor[0], 0.8f) << "the default light";
}

TEST(LightList, PointLightsAreLeftOutOnlyWhenAsked) {
    LightList list;
    list.addLight(light(255, 255, 255, 0, 127, 0, 1), true);
    EXPECT_TRUE(list.entries.empty());
    // The same light goes into the same list, so only the second argument can account for the
    // different result.
    list.addLight(light(255, 255, 255, 0, 127, 0, 1), false);
    EXPECT_EQ(list.entries.size(), 1u);
}

TEST(LightList, LightWithoutDirectionHasNoPlace) {
    LightList list;
    // A zero direction has no length to divide by, so normalising it blindly would give NaN in all
    // three coordinates.
    list.addLight(light(255, 255, 255, 0, 0, 0), false);
    const Lumara::LightRecord picked = list.pickStrongest(1.0f, 10.0f);
    for (int c = 0; c < 3; c++) EXPECT_EQ(picked.position[c], 0.0f) << "not NaN";
}

} // namespace light_list_test
