// The texture copy on lavapipe through the shared full-screen triangle: the target's top-left pixel
// takes texture coordinate (0, 0), and each pixel the input texel at coordinate x scale + scroll.
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <gtest/gtest.h>

namespace ferrin_test {
namespace texture_copy_vulkan_test {

using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;

class TextureCopyTest : public ComputePassTest {};

// The input is larger than the target, so the 4 x 4 window moved by (1, 2) covers columns 1 to 4
// and rows 2 to 5 and never reaches an edge of the 8 x 8 texture.
TEST_F(TextureCopyTest, PixelsTakeTheScrolledAndScaledTexel) {
    constexpr std::uint32_t inputSize = 8;
    constexpr std::uint32_t size = 4;
    std::vector<std::uint8_t> texels(inputSize * inputSize * 4);
    for (std::uint32_t y = 0; y < inputSize; ++y) {
        for (std::uint32_t x = 0; x < inputSize; ++x) {
            std::uint8_t* texel = &texels[(y * inputSize + x) * 4];
            // Red holds the column and green the row, so a wrong texel shows which axis slipped
            // and by how much: one texel off is 20 off. The largest value, 7 * 20 = 140, still
            // fits a byte.
            texel[0] = static_cast<std::uint8_t>(x * 20);
            texel[1] = static_cast<std::uint8_t>(y * 20);
            texel[2] = 7;
            texel[3] = 255;
        }
    }
    auto input = uploadedTexture(inputSize, inputSize, RenderFormat::R8G8B8A8_UNORM, texels.data(), texels.size());
    ColorTarget target = colorTarget(*device_, size, size, library_->colorFormat());
    toLayout(target.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    Lumara::TextureCopyDescriptorSet set(device_.get());
    set.get()->setTexture(set.gInput, input.get(), RenderTextureLayout::SHADER_READ, nullptr);
    // Scale 4 over a 4-pixel target is one texel a pixel; scroll (1, 2) moves the window right and down.
    const Lumara::TextureCopyCB cb{{1.0f, 2.0f}, {4.0f, 4.0f}};
    const ferrin::RenderViewport viewport{0, 0, size, size, 0, 1};
    const ferrin::RenderRect scissor{0, 0, size, size};
    list_->setFramebuffer(target.framebuffer.get());
    // Cleared to zero, a pixel the triangle missed would fail the blue and alpha checks below,
    // which expect 7 and 255.
    list_->clearColor(0, {0.0f, 0.0f, 0.0f, 0.0f}, nullptr, 0);
    list_->setViewports(&viewport, 1);
    list_->setScissors(&scissor, 1);
    list_->setPipeline(library_->textureCopy.pipeline.get());
    list_->setGraphicsPipelineLayout(library_->textureCopy.pipelineLayout.get());
    list_->setGraphicsPushConstants(0, &cb, 0, sizeof(cb));
    list_->setGraphicsDescriptorSet(set.get(), 0);
    // Three vertices with no vertex buffer bound: the positions have to come from the vertex
    // shader.
    list_->drawInstanced(3, 1, 0, 0);
    // Recorded after the draw and before run(); the buffer holds the pixels only once run() has
    // executed the list.
    auto readback = readBack(target.texture.get(), size, size, RenderFormat::R8G8B8A8_UNORM, size * size * 4);
    run();

    const std::vector<std::uint8_t> pixels = bufferBytes(*readback, size * size * 4);
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const std::uint8_t* pixel = &pixels[(y * size + x) * 4];
            // Pixel (0, 0) has its centre at coordinate 0.125, and 0.125 * 4 + 1 = 1.5 falls in
            // column 1, so red is 20.
            EXPECT_EQ(pixel[0], (x + 1) * 20) << x << "," << y;
            EXPECT_EQ(pixel[1], (y + 2) * 20) << x << "," << y;
            EXPECT_EQ(pixel[2], 7) << x << "," << y;
            EXPECT_EQ(pixel[3], 255) << x << "," << y;
        }
    }
}

} // namespace texture_copy_vulkan_test
} // namespace ferrin_test
