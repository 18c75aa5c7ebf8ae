// The shader library's four-sample records on lavapipe: a rectangle drawn over the right part of a
// 4 x 1 four-sample colour and depth target covers pixel 2 only at the standard positions right of
// its middle (samples 1 and 3, not sample 0), so the averaging copy and the smallest-depth copy
// each show a value that no single sample holds.
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "ferrin/render_framebuffer.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <gtest/gtest.h>

namespace ferrin_test {
namespace multisampled_copies_vulkan_test {

using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;

// A width of 4 leaves room for each case: pixels 0 and 1 stay uncovered, pixel 2 is half covered
// and pixel 3 is fully covered.
constexpr std::uint32_t width = 4, samples = 4;

// Prepares the library's passes for four-sample input and adds a helper that records one of them;
// nothing recorded runs on the device until the test calls run().
class MultisampledCopiesTest : public ComputePassTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because the lines below dereference library_, interface_ and
        // device_.
        ComputePassTest::SetUp();
        Lumara::Multisampling four;
        four.sampleCount = samples;
        library_->setupMultisamplingShaders(*interface_, *device_, four);
    }

    // Runs a library pass over the whole 4 x 1 target, reading `input`.
    void copy(const Lumara::FixedPipeline& pass, ferrin::RenderFramebuffer* target, ferrin::RenderDescriptorSet* set,
              const void* constants, std::uint32_t size) {
        // The caller must already have moved the target to COLOR_WRITE and the texture in the set
        // to SHADER_READ, since no barrier is recorded here.
        const ferrin::RenderViewport viewport{0, 0, width, 1, 0, 1};
        const ferrin::RenderRect scissor{0, 0, width, 1};
        list_->setFramebuffer(target);
        list_->setViewports(&viewport, 1);
        list_->setScissors(&scissor, 1);
        list_->setPipeline(pass.pipeline.get());
        // Vulkan records push constants and descriptor sets against a pipeline layout, so the
        // layout is set before both.
        list_->setGraphicsPipelineLayout(pass.pipelineLayout.get());
        list_->setGraphicsPushConstants(0, constants, 0, size);
        list_->setGraphicsDescriptorSet(set, 0);
        list_->drawInstanced(3, 1, 0, 0);
    }
};

TEST_F(MultisampledCopiesTest, TheAveragingAndSmallestDepthCopiesReadEverySample) {
    // ASSERT ends the test here if either pass was not made, so copy() is never given a null
    // pipeline.
    ASSERT_NE(library_->textureCopyMS.pipeline, nullptr);
    ASSERT_NE(library_->rtCopyDepthToColorMS.pipeline, nullptr);
    ColorDepthTarget color = colorDepthTarget(*device_, width, 1, library_->colorFormat(), samples);

    // White at depth 0 over black at depth 1, from x = 2.5 to the right edge.
    SolidColorSetup setup(*device_, library_->colorFormat());
    // Vulkan requires the pipeline's sample count and depth format to agree with the attachments
    // it draws to, so both follow the target made above.
    setup.desc.multisampling.sampleCount = samples;
    setup.desc.depthTargetFormat = RenderFormat::D32_FLOAT;
    setup.desc.depthEnabled = true;
    setup.desc.depthWriteEnabled = true;
    // The depth test has to be enabled for Vulkan to write depth at all; ALWAYS then lets each
    // covered sample replace the cleared 1.0.
    setup.desc.depthFunction = ferrin::RenderComparisonFunction::ALWAYS;
    auto pipeline = setup.create();
    // Pixel x to clip space: 2.5 / 4 * 2 - 1 = 0.25, while the right edge at x = 4 maps to 1.
    const float left = 2.5f / width * 2.0f - 1.0f;
    const float vertices[] = {left, -1, 1, -1, 1, 1, left, -1, 1, 1, left, 1};
    auto vertexBuffer = filledBuffer(*device_, vertices, sizeof(vertices), ferrin::RenderBufferFlag::VERTEX);
    toLayout(color.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    toLayout(color.depth.get(), RenderTextureLayout::DEPTH_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    const ferrin::RenderViewport viewport{0, 0, width, 1, 0, 1};
    const ferrin::RenderRect scissor{0, 0, width, 1};
    list_->setFramebuffer(color.framebuffer.get());
    list_->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, 0);
    list_->clearDepth(true, false, 1.0f, 0, nullptr, 0);
    list_->setViewports(&viewport, 1);
    list_->setScissors(&scissor, 1);
    list_->setPipeline(pipeline.get());
    list_->setGraphicsPipelineLayout(setup.layout.get());
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    list_->setGraphicsPushConstants(0, white, 0, 0);
    const ferrin::RenderVertexBufferView view{{vertexBuffer.get(), 0}, sizeof(vertices)};
    list_->setVertexBuffers(0, &view, 1, nullptr);
    list_->drawInstanced(6, 1, 0, 0);
    // These barriers make the draw's colour and depth writes finish and become visible before the
    // copies sample them.
    toLayout(color.texture.get(), RenderTextureLayout::SHADER_READ, ferrin::RenderBarrierStage::GRAPHICS);
    toLayout(color.depth.get(), RenderTextureLayout::SHADER_READ, ferrin::RenderBarrierStage::GRAPHICS);

    ColorTarget averaged = colorTarget(*device_, width, 1, library_->colorFormat());
    toLayout(averaged.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    // The command list refers to this set until run() has executed it, so the set has to live at
    // least that long; the same goes for the other two sets.
    Lumara::TextureCopyDescriptorSet copySet(device_.get());
    copySet.get()->setTexture(copySet.gInput, color.texture.get(), RenderTextureLayout::SHADER_READ, nullptr);
    // The second pair is the size of the 4 x 1 input, which words shares, so the same constants
    // serve the later averaging copy too.
    const Lumara::TextureCopyCB copyCB{{0.0f, 0.0f}, {float(width), 1.0f}};
    copy(library_->textureCopyMS, averaged.framebuffer.get(), copySet.get(), &copyCB, sizeof(copyCB));
    // This only records the readback; the buffer holds the pixels once run() has finished.
    auto averagedBack = readBack(averaged.texture.get(), width, 1, RenderFormat::R8G8B8A8_UNORM, width * 4);

    // The depth words go into a four-sample target like the depth's; every sample takes the pixel's
    // word, so averaging them back to one sample reads the word.
    ColorTarget words = colorTarget(*device_, width, 1, library_->colorFormat(), samples);
    toLayout(words.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    Lumara::RenderTargetCopyDescriptorSet depthSet(device_.get());
    depthSet.get()->setTexture(depthSet.gInput, color.depth.get(), RenderTextureLayout::SHADER_READ, nullptr);
    const Lumara::RenderTargetCopyCB depthCB{0};
    copy(library_->rtCopyDepthToColorMS, words.framebuffer.get(), depthSet.get(), &depthCB, sizeof(depthCB));
    toLayout(words.texture.get(), RenderTextureLayout::SHADER_READ, ferrin::RenderBarrierStage::GRAPHICS);
    // Vulkan cannot copy a multisampled image to a buffer, so the words pass through a
    // single-sample target before they are read back.
    ColorTarget wordsRead = colorTarget(*device_, width, 1, library_->colorFormat());
    toLayout(wordsRead.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    Lumara::TextureCopyDescriptorSet wordsSet(device_.get());
    wordsSet.get()->setTexture(wordsSet.gInput, words.texture.get(), RenderTextureLayout::SHADER_READ, nullptr);
    copy(library_->textureCopyMS, wordsRead.framebuffer.get(), wordsSet.get(), &copyCB, sizeof(copyCB));
    auto wordsBack = readBack(wordsRead.texture.get(), width, 1, RenderFormat::R8G8B8A8_UNORM, width * 4);
    run();

    // Pixel 2 holds two white samples of four; depth 1.0 is the word 0xFFFC, (31, 31, 30, 0) widened.
    const int grey[width] = {0, 0, 128, 255};
    // The bits of 0xFFFC split 5-5-5-1 into 31, 31, 30 and 0; widening 30 gives (30 << 3) | (30 >>
    // 2) = 247, and 31 gives 255.
    const std::uint8_t farWord[4] = {255, 255, 247, 0};
    const std::vector<std::uint8_t> average = bufferBytes(*averagedBack, width * 4);
    const std::vector<std::uint8_t> word = bufferBytes(*wordsBack, width * 4);
    for (std::uint32_t x = 0; x < width; ++x) {
        // Alpha is left out because the clear colour and the rectangle both have alpha 1, so it
        // could not tell covered samples from uncovered ones.
        for (int c = 0; c < 3; ++c) {
            // Half coverage is 0.5 * 255 = 127.5, which may round to 127 or 128, hence the
            // tolerance of 1.
            EXPECT_NEAR(average[x * 4 + c], grey[x], 1) << "average at " << x << " channel " << c;
        }
        // Pixel 2 holds depths 1, 0, 1, 0 in sample order, so the smallest is 0, whereas sample 0
        // alone would give 1 and an average 0.5.
        const bool anyNear = x >= 2;
        for (int c = 0; c < 4; ++c) {
            // The match is exact because averaging four equal samples changes nothing; depth 0 is
            // the word 0, so all four channels are 0.
            EXPECT_EQ(word[x * 4 + c], anyNear ? 0 : farWord[c]) << "smallest depth at " << x << " channel " << c;
        }
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace multisampled_copies_vulkan_test
} // namespace ferrin_test
