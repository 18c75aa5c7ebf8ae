// Drawing detected framebuffer changes on lavapipe: the colour variant writes the change colour of the
// marked pixels and the depth variant their change depth; unmarked pixels keep what the target held.
// The change images are 4 x 2 and the target 8 x 4, so each change texel covers 2 x 2 pixels.
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "ferrin/render_framebuffer.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ferrin_test {
namespace fb_changes_draw_vulkan_test {

using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;

constexpr std::uint32_t changesWidth = 4, changesHeight = 2, scale = 2;
constexpr std::uint32_t targetWidth = changesWidth * scale, targetHeight = changesHeight * scale;
// Must stay apart from the change values, or a kept pixel could pass for a drawn one. As a byte it
// is 64, while the change colours are multiples of 15 (60 and 75 are the nearest), and the change
// depths start at 0.5.
constexpr float kept = 0.25f; // the target's colour channels and depth before the draw

// Leaves (0,0), (3,0) and (2,1) unmarked, so both rows mix marked and unmarked texels.
bool marked(std::uint32_t x, std::uint32_t y) {
    return (x + y) % 3 != 0;
}
// Gives k / 17 with k from 1 to 15, which is exactly 15 * k as a byte. At (1,0), channel 2: (3 +
// 14) % 15 + 1 = 3, so 3 / 17 or byte 45. The four channels of a texel differ, so swapped channels
// would show.
float changeColor(std::uint32_t x, std::uint32_t y, int c) {
    return static_cast<float>((x * 3 + y * 5 + c * 7) % 15 + 1) / 17.0f;
}
// Runs from 0.5 at (0,0) to 0.9375 at (3,1) in steps of 1/16. These are exact in a float, so the
// depth check needs no tolerance of its own.
float changeDepth(std::uint32_t x, std::uint32_t y) {
    return 0.5f + 0.0625f * static_cast<float>(x + changesWidth * y);
}

class FbChangesDrawTest : public ComputePassTest {
protected:
    // The base SetUp comes first because it opens the list and fills library_. The uploads here
    // are merely recorded; they execute with the draws when the test calls run().
    void SetUp() override {
        ComputePassTest::SetUp();
        std::vector<float> color, depth, flags;
        for (std::uint32_t y = 0; y < changesHeight; ++y) {
            for (std::uint32_t x = 0; x < changesWidth; ++x) {
                // Texels are appended row by row with x innermost, the tightly packed order
                // uploadedTexture expects.
                for (int c = 0; c < 4; ++c) color.push_back(changeColor(x, y, c));
                depth.push_back(changeDepth(x, y));
                flags.push_back(marked(x, y) ? 1.0f : 0.0f);
            }
        }
        color_ = uploadedTexture(changesWidth, changesHeight, RenderFormat::R32G32B32A32_FLOAT, color.data(),
                                 color.size() * 4);
        depth_ = uploadedTexture(changesWidth, changesHeight, RenderFormat::R32_FLOAT, depth.data(), depth.size() * 4);
        flags_ = uploadedTexture(changesWidth, changesHeight, RenderFormat::R32_FLOAT, flags.data(), flags.size() * 4);
        set_ = std::make_unique<Lumara::FbChangesDrawDescriptorSet>(device_.get());
        set_->get()->setTexture(set_->gColor, color_.get(), RenderTextureLayout::SHADER_READ, nullptr);
        set_->get()->setTexture(set_->gDepth, depth_.get(), RenderTextureLayout::SHADER_READ, nullptr);
        set_->get()->setTexture(set_->gBoolean, flags_.get(), RenderTextureLayout::SHADER_READ, nullptr);
    }
    // The set goes before the textures it refers to, and both go before the base fixture takes
    // down its own objects.
    void TearDown() override {
        set_.reset();
        color_.reset();
        depth_.reset();
        flags_.reset();
        ComputePassTest::TearDown();
    }

    // Records one pass into whatever framebuffer is bound, so the caller must first move the
    // target to its write layout, bind it and clear it. The constants carry the size of the change
    // images, 4 x 2, while viewport and scissor span the 8 x 4 target.
    void draw(const Lumara::FixedPipeline& pass) {
        const ferrin::RenderViewport viewport{0, 0, targetWidth, targetHeight, 0, 1};
        const ferrin::RenderRect scissor{0, 0, targetWidth, targetHeight};
        const Lumara::FbChangesDrawCommonCB cb{{changesWidth, changesHeight}};
        list_->setViewports(&viewport, 1);
        list_->setScissors(&scissor, 1);
        list_->setPipeline(pass.pipeline.get());
        list_->setGraphicsPipelineLayout(pass.pipelineLayout.get());
        list_->setGraphicsPushConstants(0, &cb, 0, sizeof(cb));
        list_->setGraphicsDescriptorSet(set_->get(), 0);
        // No vertex buffer is bound, so the vertex shader has to make the three corners itself,
        // and their triangle must cover the whole target for the checks to hold.
        list_->drawInstanced(3, 1, 0, 0);
    }

    std::unique_ptr<ferrin::RenderTexture> color_, depth_, flags_;
    std::unique_ptr<Lumara::FbChangesDrawDescriptorSet> set_;
};

TEST_F(FbChangesDrawTest, MarkedPixelsTakeTheChangeColourOrDepthAndTheOthersKeepTheirs) {
    ColorTarget color = colorTarget(*device_, targetWidth, targetHeight, library_->colorFormat());
    toLayout(color.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    list_->setFramebuffer(color.framebuffer.get());
    list_->clearColor(0, {kept, kept, kept, kept}, nullptr, 0);
    draw(library_->fbChangesDrawColor);
    auto colorBack = readBack(color.texture.get(), targetWidth, targetHeight, RenderFormat::R8G8B8A8_UNORM,
                              targetWidth * targetHeight * 4);

    // The second framebuffer also has a colour image, which needs its write layout too, but its
    // contents are neither cleared nor compared.
    ColorDepthTarget scratch = colorDepthTarget(*device_, targetWidth, targetHeight, library_->colorFormat());
    toLayout(scratch.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    toLayout(scratch.depth.get(), RenderTextureLayout::DEPTH_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    list_->setFramebuffer(scratch.framebuffer.get());
    // The change depths are all greater than this clear value, so a LESS depth test would reject
    // them and the marked pixels would fail.
    list_->clearDepth(true, false, kept, 0, nullptr, 0);
    draw(library_->fbChangesDrawDepth);
    auto depthBack = readBack(scratch.depth.get(), targetWidth, targetHeight, RenderFormat::D32_FLOAT,
                              targetWidth * targetHeight * 4);
    // Both draws and both copies go out in this one submission; the readback buffers hold nothing
    // to compare before it returns.
    run();

    const std::vector<std::uint8_t> colorBytes = bufferBytes(*colorBack, targetWidth * targetHeight * 4);
    const std::vector<std::uint8_t> depthBytes = bufferBytes(*depthBack, targetWidth * targetHeight * 4);
    std::vector<float> depths(targetWidth * targetHeight);
    std::memcpy(depths.data(), depthBytes.data(), depthBytes.size());
    for (std::uint32_t y = 0; y < targetHeight; ++y) {
        for (std::uint32_t x = 0; x < targetWidth; ++x) {
            // Target pixel (5,3) has index 29 and falls in change texel (2,1), which is unmarked,
            // so it must still hold 0.25.
            const std::uint32_t cx = x / scale, cy = y / scale, pixel = y * targetWidth + x;
            for (int c = 0; c < 4; ++c) {
                const float expected = marked(cx, cy) ? changeColor(cx, cy, c) : kept;
                // One step of slack allows for rounding to 8 bits: 0.25 * 255 is 63.75, expected
                // as 64, and 63 passes too.
                EXPECT_NEAR(colorBytes[pixel * 4 + c], std::lround(expected * 255.0f), 1)
                    << "colour at " << x << "," << y << " channel " << c;
            }
            EXPECT_FLOAT_EQ(depths[pixel], marked(cx, cy) ? changeDepth(cx, cy) : kept) << "depth at " << x << "," << y;
        }
    }
    // Fails the test on reported validation errors even when the pixels come out right.
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace fb_changes_draw_vulkan_test
} // namespace ferrin_test
