// Where the video-output pass puts the image in its target: the console's screen (or the shown size
// without black borders) at the image's scale, fitted uniformly and centred.
#include "lumara/frame/vi_output_pass.h"

#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <vector>

namespace vi_output_pass_test {

using Lumara::VI;
using Lumara::VIOutputPass;

// The horizontal range reads like the vertical one: 0x2EC - 0x6C = 748 - 108 = 640, and the scale
// of 0x200 against 0x400 for one halves that to 320.
VI ntsc320() {
    VI vi;
    vi.status = 2;
    vi.origin = 0x100280;
    vi.width = 320;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF; // 474 half lines: 237 lines, shown as 240
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

// The image is its size times scale over downsample, enlarged by the smaller of the two target
// ratios. In the first case 640 x 480 allows 3 across and 2.25 down, so 2.25 gives 1440 x 1080 and
// (1920 - 1440) / 2 = 240 remains on each side. In the third, 853.33 x 480 allows 2.25 both ways.
TEST(VIOutputPass, FitsTheImageUniformlyAndCentred) {
    const struct {
        const char* what;
        float target[2];
        float scale[2];
        uint32_t downsample;
        bool removeBlackBorders;
        VI vi;
        float viewport[4];
        int32_t scissor[4];
    } cases[] = {
        {"4:3 in 16:9 is pillarboxed", {1920, 1080}, {2, 2}, 1, false, ntsc320(),
         {240, 0, 1440, 1080}, {240, 0, 1680, 1080}},
        {"a downsampled image fits the same", {1920, 1080}, {4, 4}, 2, false, ntsc320(),
         {240, 0, 1440, 1080}, {240, 0, 1680, 1080}},
        {"widened by the aspect scale it fills", {1920, 1080}, {8.0f / 3.0f, 2}, 1, false, ntsc320(),
         {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"a tall target is letterboxed", {640, 960}, {1, 1}, 1, false, ntsc320(),
         {0, 240, 640, 480}, {0, 240, 640, 720}},
        {"without black borders the shown size counts", {640, 480}, {1, 1}, 1, true,
         [] { VI v = ntsc320(); v.vStart = 0x002500E9; return v; }(), // 196 half lines: 98, shown as 100
         {0, 140, 640, 200}, {0, 140, 640, 340}},
    };
    for (const auto& c : cases) {
        // In the last case 320 x 100 doubles to 640 x 200 and starts at (480 - 200) / 2 = 140.
        // Counting the borders, the 320 x 240 screen would fill the target.
        const VIOutputPass::Fit fit = VIOutputPass::fitToSize(c.target[0], c.target[1], c.vi, c.scale, c.downsample,
                                                              c.removeBlackBorders);
        EXPECT_NEAR(fit.viewport.x, c.viewport[0], 0.01) << c.what;
        EXPECT_NEAR(fit.viewport.y, c.viewport[1], 0.01) << c.what;
        EXPECT_NEAR(fit.viewport.width, c.viewport[2], 0.01) << c.what;
        EXPECT_NEAR(fit.viewport.height, c.viewport[3], 0.01) << c.what;
        EXPECT_EQ(fit.viewport.minDepth, 0.0f);
        EXPECT_EQ(fit.viewport.maxDepth, 1.0f);
        // A viewport holds a size and a scissor holds edges, so 240 + 1440 = 1680 on the right.
        // The edges are compared exactly: float error in the viewport must not move them by a
        // pixel.
        EXPECT_EQ(fit.scissor.left, c.scissor[0]) << c.what;
        EXPECT_EQ(fit.scissor.top, c.scissor[1]) << c.what;
        EXPECT_EQ(fit.scissor.right, c.scissor[2]) << c.what;
        EXPECT_EQ(fit.scissor.bottom, c.scissor[3]) << c.what;
        EXPECT_FALSE(fit.empty()) << c.what;
    }
}

TEST(VIOutputPass, AnImageOrTargetWithoutAreaFitsNothing) {
    const float scale[2] = {1, 1};
    VI blank = ntsc320();
    // A zero vertical scale leaves no shown lines. That matters just when the shown size is
    // fitted, since with borders the console's screen is used instead.
    blank.yScale = 0;
    EXPECT_TRUE(VIOutputPass::fitToSize(640, 480, blank, scale, 1, true).empty());
    EXPECT_FALSE(VIOutputPass::fitToSize(640, 480, blank, scale, 1, false).empty()) << "the 320 x 240 screen";
    EXPECT_TRUE(VIOutputPass::fitToSize(0, 480, ntsc320(), scale, 1, false).empty());
    const float none[2] = {0, 1};
    EXPECT_TRUE(VIOutputPass::fitToSize(640, 480, ntsc320(), none, 1, false).empty());
}

TEST(VIOutputPass, FetchesWholeTexelsOnlyWhereTheFilterSamplesTheirCentres) {
    using F = VIOutputPass::Filtering;
    // The casts cut off fractions, so a viewport at 160.5 gets a scissor from 160. At 0.000061 the
    // scissor is exactly 0 to 1280, leaving the viewport's tiny offset as the thing tested.
    const auto fitOf = [](float x, float y, float width, float height) {
        VIOutputPass::Fit fit;
        fit.viewport = {x, y, width, height, 0.0f, 1.0f};
        fit.scissor = {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + width),
                       static_cast<int32_t>(y + height)};
        return fit;
    };
    // Whole texels need an image of whole texels, a whole scale of at least 1, a viewport on pixel
    // edges and a source that covers the image. 960 / 320 = 3 passes, 1000 / 320 = 3.125 does not.
    // Linear filtering passes at a scale of 1, where samples fall on texel centres. A side of
    // 1279.9999 counts as 1280, one of 1279.99 does not.
    const struct {
        const char* what;
        VIOutputPass::Fit fit;
        float video[2];
        uint32_t source[2];
        uint32_t filtering;
        bool whole;
    } cases[] = {
        {"pixel scaling at three times", fitOf(160, 0, 960, 720), {320, 240}, {320, 241}, F::AntiAliasedPixelScaling, true},
        {"nearest at three times", fitOf(160, 0, 960, 720), {320, 240}, {320, 240}, F::Nearest, true},
        {"linear blends what it magnifies", fitOf(160, 0, 960, 720), {320, 240}, {320, 240}, F::Linear, false},
        {"linear at one texel a pixel", fitOf(160, 0, 960, 720), {960, 720}, {960, 720}, F::Linear, true},
        {"an image of part texels", fitOf(0, 0, 1280, 720), {426.66663f, 240}, {427, 241}, F::AntiAliasedPixelScaling, false},
        {"a side and an edge a float rounding off whole", fitOf(0.000061f, 0, 1280, 720), {1279.9999f, 720},
         {1280, 720}, F::AntiAliasedPixelScaling, true},
        {"a side a hundredth off whole", fitOf(0, 0, 1280, 720), {1279.99f, 720}, {1280, 720},
         F::AntiAliasedPixelScaling, false},
        {"a scale between whole ones", fitOf(0, 0, 1000, 750), {320, 240}, {320, 240}, F::Nearest, false},
        {"a viewport between pixels", fitOf(160.5f, 0, 960, 720), {320, 240}, {320, 240}, F::Nearest, false},
        {"a source smaller than the image", fitOf(160, 0, 960, 720), {320, 240}, {320, 239}, F::Nearest, false},
        {"a smaller image than its texels", fitOf(0, 0, 160, 120), {320, 240}, {320, 240}, F::Nearest, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VIOutputPass::showsWholeTexels(c.fit, c.video, c.source[0], c.source[1], c.filtering), c.whole)
            << c.what;
    VIOutputPass::Fit cropped = fitOf(160, 0, 960, 720);
    // The scissor now ends at 1119 while the viewport reaches 1120, so a column of the image is
    // cut off although the scale is still 3.
    cropped.scissor.right -= 1;
    const float video[2] = {320, 240};
    EXPECT_FALSE(VIOutputPass::showsWholeTexels(cropped, video, 320, 240, F::Nearest)) << "a scissor inside the viewport";
}

// Rects come in the order top, bottom, left, right, and empty ones are left out. The side rects
// span the scissor's rows alone, 20 to 1070 in the case with four, so the corners are not covered
// twice. A scissor reaching past the target leaves nothing to clear.
TEST(VIOutputPass, TheRectsOutsideTheScissorCoverTheRestOfTheTarget) {
    using Rect = ferrin::RenderRect;
    const struct {
        const char* what;
        ferrin::RenderViewport viewport;
        Rect scissor;
        std::vector<Rect> outside;
    } cases[] = {
        {"pillarboxed", {240, 0, 1440, 1080}, {240, 0, 1680, 1080}, {{0, 0, 240, 1080}, {1680, 0, 1920, 1080}}},
        {"letterboxed", {0, 60, 1920, 960}, {0, 60, 1920, 1020}, {{0, 0, 1920, 60}, {0, 1020, 1920, 1080}}},
        {"filling the target", {0.00006f, 0, 1920, 1080}, {0, 0, 1920, 1080}, {}},
        {"reaching past the target", {-5, -5, 2010, 1110}, {-5, -5, 2005, 1105}, {}},
        {"inside on every side", {10, 20, 1890, 1050}, {10, 20, 1900, 1070},
         {{0, 0, 1920, 20}, {0, 1070, 1920, 1080}, {0, 20, 10, 1070}, {1900, 20, 1920, 1070}}},
        // Pixel 1680's centre lies on the viewport's right edge: it may stay undrawn, so it is cleared.
        {"an edge through pixel centres", {240.5f, 0, 1440, 1080}, {241, 0, 1681, 1080},
         {{0, 0, 241, 1080}, {1680, 0, 1920, 1080}}},
    };
    for (const auto& c : cases) {
        VIOutputPass::Fit fit;
        fit.viewport = c.viewport;
        fit.scissor = c.scissor;
        // Four is the most there can be, one for each side, so the array needs no more room.
        Rect rects[4];
        const uint32_t count = VIOutputPass::rectsOutside(fit, 1920, 1080, rects);
        // This has to stop the test on a mismatch, or the loop below could read past the expected
        // list.
        ASSERT_EQ(count, c.outside.size()) << c.what;
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(rects[i].left, c.outside[i].left) << c.what << " " << i;
            EXPECT_EQ(rects[i].top, c.outside[i].top) << c.what << " " << i;
            EXPECT_EQ(rects[i].right, c.outside[i].right) << c.what << " " << i;
            EXPECT_EQ(rects[i].bottom, c.outside[i].bottom) << c.what << " " << i;
        }
    }
}

TEST(VIOutputPass, TheSwapChainSizesTheFitWithoutATargetSize) {
    ferrin_recording::RecordingDevice device;
    // The window size is set before the swap chain is created, and the description below names no
    // size. The result matches the pillarboxed case: 1440 wide, starting at 240.
    device.windowWidth = 1920;
    device.windowHeight = 1080;
    auto queue = device.createCommandQueue(ferrin::RenderCommandListType::DIRECT);
    ferrin::RenderSwapChainDesc desc;
    desc.textureCount = 2;
    desc.format = ferrin::RenderFormat::B8G8R8A8_UNORM;
    auto swapChain = queue->createSwapChain(desc);
    const float scale[2] = {2, 2};
    const VIOutputPass::Fit fit = VIOutputPass::fitToSwapChain(*swapChain, ntsc320(), scale, 1, false);
    EXPECT_FLOAT_EQ(fit.viewport.x, 240.0f);
    EXPECT_FLOAT_EQ(fit.viewport.width, 1440.0f);
}

} // namespace vi_output_pass_test
