// Render-target copies between depth and colour on lavapipe: depths drawn as the console's 16-bit
// depth word read as a 5-5-5-1 colour, and that colour drawn back to the same depths (depth 1.0 is
// exponent 7, mantissa 0x7FF, colour (31, 31, 30, 0) widened by (c << 3 | c >> 2)).
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "ferrin/render_framebuffer.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ferrin_test {
namespace rt_copy_vulkan_test {

using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;

// One row of four pixels: each sample depth gets its own texel, and at 4 bytes per pixel both
// readbacks are 16 bytes long.
constexpr std::uint32_t width = 4;

class RtCopyTest : public ComputePassTest {};

// Both passes and both readbacks are recorded into one list and executed by the single run() near
// the end. The textures, framebuffers and descriptor sets therefore have to stay alive until then,
// and neither readback buffer holds results before it.
TEST_F(RtCopyTest, DepthBecomesTheDepthWordsColourAndComesBack) {
    const float depths[width] = {1.0f, 0.0f, 0.5f, 0.75f};
    auto depthInput = uploadedTexture(width, 1, RenderFormat::R32_FLOAT, depths, sizeof(depths));
    ColorTarget color = colorTarget(*device_, width, 1, library_->colorFormat());
    toLayout(color.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    Lumara::RenderTargetCopyDescriptorSet toColorSet(device_.get());
    toColorSet.get()->setTexture(toColorSet.gInput, depthInput.get(), RenderTextureLayout::SHADER_READ, nullptr);
    const ferrin::RenderViewport viewport{0, 0, width, 1, 0, 1};
    const ferrin::RenderRect scissor{0, 0, width, 1};
    const Lumara::RenderTargetCopyCB cb{0};
    list_->setFramebuffer(color.framebuffer.get());
    list_->setViewports(&viewport, 1);
    list_->setScissors(&scissor, 1);
    list_->setPipeline(library_->rtCopyDepthToColor.pipeline.get());
    list_->setGraphicsPipelineLayout(library_->rtCopyDepthToColor.pipelineLayout.get());
    list_->setGraphicsPushConstants(0, &cb, 0, sizeof(cb));
    list_->setGraphicsDescriptorSet(toColorSet.get(), 0);
    list_->drawInstanced(3, 1, 0, 0);
    auto colorBack = readBack(color.texture.get(), width, 1, RenderFormat::R8G8B8A8_UNORM, width * 4);

    // The colour drawn back into a depth target, beside a colour target the pass leaves at 0.
    toLayout(color.texture.get(), RenderTextureLayout::SHADER_READ, ferrin::RenderBarrierStage::GRAPHICS);
    // The second draw needs its own target because the first colour texture is now its input.
    ColorDepthTarget scratch = colorDepthTarget(*device_, width, 1, library_->colorFormat());
    toLayout(scratch.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    toLayout(scratch.depth.get(), RenderTextureLayout::DEPTH_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    Lumara::RenderTargetCopyDescriptorSet toDepthSet(device_.get());
    toDepthSet.get()->setTexture(toDepthSet.gInput, color.texture.get(), RenderTextureLayout::SHADER_READ, nullptr);
    list_->setFramebuffer(scratch.framebuffer.get());
    // 0.125 matches none of the four expected depths, so a pixel the draw fails to write cannot
    // pass by accident, not even the one expected to be 0. The clear names no target, so it has to
    // follow setFramebuffer.
    list_->clearDepth(true, false, 0.125f, 0, nullptr, 0);
    list_->setViewports(&viewport, 1);
    list_->setScissors(&scissor, 1);
    list_->setPipeline(library_->rtCopyColorToDepth.pipeline.get());
    list_->setGraphicsPipelineLayout(library_->rtCopyColorToDepth.pipelineLayout.get());
    list_->setGraphicsPushConstants(0, &cb, 0, sizeof(cb));
    list_->setGraphicsDescriptorSet(toDepthSet.get(), 0);
    list_->drawInstanced(3, 1, 0, 0);
    auto depthBack = readBack(scratch.depth.get(), width, 1, RenderFormat::D32_FLOAT, width * 4);
    run();

    // Words 0xFFFC, 0x0000, 0x2000, 0x3FFC as red bits 11-15, green 6-10, blue 1-5, alpha bit 0.
    const std::uint8_t expectedColor[width * 4] = {255, 255, 247, 0, 0, 0, 0, 0, 33, 0, 0, 0, 57, 255, 247, 0};
    const std::vector<std::uint8_t> colorBytes = bufferBytes(*colorBack, width * 4);
    for (std::size_t i = 0; i < width * 4; ++i) {
        EXPECT_EQ(colorBytes[i], expectedColor[i]) << "pixel " << i / 4 << " channel " << i % 4;
    }
    // Depths in units of 1 / 262,143. 0.5 scales to 131,071.5 and is expected to round up to
    // 131,072, exponent 1 with mantissa 0. 0.75 scales to 196,607.25, but exponent 1 keeps steps
    // of 32, so 131,072 + 0x7FF * 32 = 196,576 comes back.
    const double expectedZ[width] = {262143, 0, 131072, 196576};
    const std::vector<std::uint8_t> depthBytes = bufferBytes(*depthBack, width * 4);
    float depthValues[width];
    std::memcpy(depthValues, depthBytes.data(), sizeof(depthValues));
    // The far depth has to survive the round trip exactly; the tolerance below would let a value
    // slightly under 1.0 through.
    EXPECT_EQ(depthValues[0], 1.0f);
    // One depth unit is about 3.8e-6, so a tolerance of 1e-6 absorbs float rounding yet still
    // catches a result that is off by a single unit.
    for (std::uint32_t x = 0; x < width; ++x) EXPECT_NEAR(depthValues[x], expectedZ[x] / 262143.0, 1e-6) << x;
}

} // namespace rt_copy_vulkan_test
} // namespace ferrin_test
