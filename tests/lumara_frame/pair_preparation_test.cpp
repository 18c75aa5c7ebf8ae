// Preparing a framebuffer pair for a rendered frame: pairs holding more than a screen of the game's
// image are drawn at half a large scale, and a drawing pair gets its framebuffers, its targets and
// their size; a pair that drew nothing gets none.
#include "lumara/frame/pair_preparation.h"

#include <gtest/gtest.h>

namespace pair_preparation_test {

using Lumara::FrameParameters;
using Lumara::PairScale;

FrameParameters parametersAt(float x, float y, uint32_t downsample) {
    FrameParameters parameters;
    parameters.resolutionScale[0] = x;
    parameters.resolutionScale[1] = y;
    parameters.downsampleMultiplier = downsample;
    return parameters;
}

TEST(PairPreparation, TallPairsAtLargeScalesAreDrawnAtHalfTheScale) {
    const struct {
        const char* name;
        float x, y;
        uint32_t downsample, height, native;
        float expectedX, expectedY;
        uint32_t expectedDownsample;
    } cases[] = {
        {"480 lines of a 240-line image at 2", 2.0f, 2.0f, 2, 480, 240, 1.0f, 1.0f, 1},
        {"just under one and a half screens", 2.0f, 2.0f, 2, 359, 240, 2.0f, 2.0f, 2},
        {"exactly one and a half screens", 4.0f, 4.0f, 4, 360, 240, 2.0f, 2.0f, 2},
        {"a vertical scale under 2", 3.0f, 1.5f, 2, 480, 240, 3.0f, 1.5f, 2},
        {"an unknown image height counts as 240", 2.0f, 2.0f, 1, 360, 0, 1.0f, 1.0f, 1},
        {"a widened horizontal scale halves too, not below 1", 1.5f, 2.0f, 3, 480, 240, 1.0f, 1.0f, 1},
        {"a 480-line image", 2.0f, 2.0f, 2, 480, 480, 2.0f, 2.0f, 2},
    };
    for (const auto& c : cases) {
        const PairScale scale = Lumara::pairScale(parametersAt(c.x, c.y, c.downsample), c.height, c.native);
        EXPECT_EQ(scale.resolutionScale[0], c.expectedX) << c.name;
        EXPECT_EQ(scale.resolutionScale[1], c.expectedY) << c.name;
        EXPECT_EQ(scale.downsampleMultiplier, c.expectedDownsample) << c.name;
    }
}

TEST(PairPreparation, ADrawingPairGetsItsFramebuffersAndTargetsAtItsScale) {
    Lumara::FramebufferManager framebuffers;
    Lumara::RenderTargetManager targets;
    Lumara::FramebufferPair pair;
    pair.colorImage = {0x100000, 0, 2, 320};
    pair.depthImageAddress = 0x200000;
    pair.depthRead = true;
    Lumara::PreparedPair prepared;
    EXPECT_FALSE(Lumara::prepareFramebufferPair(pair, 240, parametersAt(2.0f, 2.0f, 2), framebuffers, targets,
                                                nullptr, 0, prepared))
        << "nothing drawn";
    EXPECT_EQ(framebuffers.find(0x100000), nullptr);

    pair.colorArea = Lumara::FixedRect(0, 0, 1280, 1918); // rows 0 to 479, the last one in part
    ASSERT_TRUE(Lumara::prepareFramebufferPair(pair, 240, parametersAt(2.0f, 2.0f, 2), framebuffers, targets,
                                               nullptr, 0, prepared));
    ASSERT_NE(prepared.colorFramebuffer, nullptr);
    EXPECT_EQ(prepared.colorFramebuffer->height, 480u);
    ASSERT_NE(prepared.depthFramebuffer, nullptr);
    EXPECT_EQ(prepared.depthFramebuffer->address, 0x200000u);
    EXPECT_TRUE(prepared.depthFramebuffer->usedAsDepth);
    EXPECT_EQ(prepared.scale.resolutionScale[1], 1.0f);
    EXPECT_EQ(prepared.targetWidth, 320u);
    EXPECT_EQ(prepared.targetHeight, 480u);
    ASSERT_NE(prepared.colorTarget, nullptr);
    EXPECT_EQ(prepared.colorTarget->resolutionScale[0], 1.0f);
    EXPECT_EQ(prepared.colorTarget->downsampleMultiplier, 1u);
    EXPECT_EQ(prepared.depthTarget, targets.get({0x200000, 320, 2, Lumara::RenderTargetKey::Depth}));
    EXPECT_EQ(prepared.targetIndex, 0u);

    // A shorter pair into a target already grown keeps the target's size.
    prepared.colorTarget->width = 640;
    pair.colorArea = Lumara::FixedRect(0, 0, 1280, 400);
    ASSERT_TRUE(Lumara::prepareFramebufferPair(pair, 240, parametersAt(2.0f, 2.0f, 2), framebuffers, targets,
                                               nullptr, 0, prepared));
    EXPECT_EQ(prepared.scale.resolutionScale[1], 2.0f);
    EXPECT_EQ(prepared.targetWidth, 640u);
    EXPECT_EQ(prepared.targetHeight, 200u);
    EXPECT_EQ(prepared.colorTarget->resolutionScale[1], 2.0f);

    // The displayed framebuffer drawn straight into an interpolation target has a framebuffer of its
    // own for each such target.
    Lumara::RenderTarget interpolation(0, Lumara::RenderTargetKey::Color, {}, false);
    const Lumara::RenderTargetKey key{0x100000, 320, 2, Lumara::RenderTargetKey::Color};
    targets.setOverride(key, &interpolation);
    ASSERT_TRUE(Lumara::prepareFramebufferPair(pair, 240, parametersAt(2.0f, 2.0f, 2), framebuffers, targets,
                                               &interpolation, 3, prepared));
    EXPECT_EQ(prepared.colorTarget, &interpolation);
    EXPECT_EQ(prepared.targetIndex, 3u);
    targets.removeOverride(key);

    // A depth clear draws into the depth framebuffer at the colour address only.
    Lumara::FramebufferPair clear;
    clear.colorImage = {0x300000, 0, 2, 320};
    clear.isDepthClear = true;
    clear.colorArea = Lumara::FixedRect(0, 0, 1280, 960);
    ASSERT_TRUE(Lumara::prepareFramebufferPair(clear, 240, parametersAt(1.0f, 1.0f, 1), framebuffers, targets,
                                               nullptr, 0, prepared));
    EXPECT_EQ(prepared.colorFramebuffer, nullptr);
    EXPECT_EQ(prepared.colorTarget, nullptr);
    ASSERT_NE(prepared.depthFramebuffer, nullptr);
    EXPECT_EQ(prepared.depthFramebuffer->address, 0x300000u);
    EXPECT_EQ(prepared.depthTarget->resolutionScale[0], 1.0f);
}

} // namespace pair_preparation_test
