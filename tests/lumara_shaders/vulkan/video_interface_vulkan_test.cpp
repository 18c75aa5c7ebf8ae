// The video output pass on lavapipe: the video image in the top-left of a larger texture stretched
// over the whole target through the nearest sampler, never reading past its own texels, each colour
// channel raised to the gamma and alpha 1; and at whole-texel scales the whole-texel pipeline
// draws what the filters draw.
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ferrin_test {
namespace video_interface_vulkan_test {

using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;

class VideoInterfaceTest : public ComputePassTest {
protected:
    // Draws the video image of `input` (its top-left video[0] x video[1] texels) into a viewport of
    // `width` x `height` pixels with one pixel of border on each side, as a pillarboxed image has, and
    // reads the target back.
    std::vector<std::uint8_t> drawPillarboxed(const Lumara::FixedPipeline& pass, const ferrin::RenderSampler* sampler,
                                              ferrin::RenderTexture* input, const float textureSize[2],
                                              const float video[2], std::uint32_t width, std::uint32_t height) {
        const std::uint32_t targetWidth = width + 2;
        ColorTarget target = colorTarget(*device_, targetWidth, height, RenderFormat::B8G8R8A8_UNORM);
        toLayout(target.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
        Lumara::VideoInterfaceDescriptorSet set(device_.get(), sampler);
        set.get()->setTexture(set.gInput, input, RenderTextureLayout::SHADER_READ, nullptr);
        const Lumara::VideoInterfaceCB cb{{video[0], video[1]}, {textureSize[0], textureSize[1]}, 1.0f / 2.2f};
        const ferrin::RenderViewport viewport{1, 0, float(width), float(height), 0, 1};
        const ferrin::RenderRect scissor{1, 0, static_cast<std::int32_t>(width + 1), static_cast<std::int32_t>(height)};
        list_->setFramebuffer(target.framebuffer.get());
        list_->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, 0);
        list_->setViewports(&viewport, 1);
        list_->setScissors(&scissor, 1);
        list_->setPipeline(pass.pipeline.get());
        list_->setGraphicsPipelineLayout(pass.pipelineLayout.get());
        list_->setGraphicsPushConstants(0, &cb, 0, sizeof(cb));
        list_->setGraphicsDescriptorSet(set.get(), 0);
        list_->drawInstanced(3, 1, 0, 0);
        auto readback = readBack(target.texture.get(), targetWidth, height, RenderFormat::B8G8R8A8_UNORM,
                                 targetWidth * height * 4);
        run();
        return bufferBytes(*readback, targetWidth * height * 4);
    }
};

TEST_F(VideoInterfaceTest, NearestStretchesTheVideoImageAndAppliesTheGamma) {
    constexpr std::uint32_t size = 4; // texture and target; the video image is its top-left 2 x 2
    // Texels outside the video image are white: any read of them would show.
    std::vector<float> texels(size * size * 4, 1.0f);
    const float video[2][2][3] = {{{0.5f, 0.25f, 0.0f}, {0.75f, 0.1f, 0.9f}},
                                  {{0.2f, 0.6f, 0.4f}, {0.0f, 0.0f, 0.5f}}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            for (int c = 0; c < 3; ++c) texels[(y * size + x) * 4 + c] = video[y][x][c];
            texels[(y * size + x) * 4 + 3] = 0.5f;
        }
    }
    auto input = uploadedTexture(size, size, RenderFormat::R32G32B32A32_FLOAT, texels.data(), texels.size() * 4);
    ColorTarget target = colorTarget(*device_, size, size, RenderFormat::B8G8R8A8_UNORM);
    toLayout(target.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    Lumara::VideoInterfaceDescriptorSet set(device_.get(), library_->nearestSamplers.borderBorder.get());
    set.get()->setTexture(set.gInput, input.get(), RenderTextureLayout::SHADER_READ, nullptr);
    const float gamma = 2.0f;
    const Lumara::VideoInterfaceCB cb{{2.0f, 2.0f}, {float(size), float(size)}, gamma};
    const ferrin::RenderViewport viewport{0, 0, size, size, 0, 1};
    const ferrin::RenderRect scissor{0, 0, size, size};
    list_->setFramebuffer(target.framebuffer.get());
    list_->setViewports(&viewport, 1);
    list_->setScissors(&scissor, 1);
    list_->setPipeline(library_->videoInterfaceNearest.pipeline.get());
    list_->setGraphicsPipelineLayout(library_->videoInterfaceNearest.pipelineLayout.get());
    list_->setGraphicsPushConstants(0, &cb, 0, sizeof(cb));
    list_->setGraphicsDescriptorSet(set.get(), 0);
    list_->drawInstanced(3, 1, 0, 0);
    auto readback = readBack(target.texture.get(), size, size, RenderFormat::B8G8R8A8_UNORM, size * size * 4);
    run();

    const std::vector<std::uint8_t> pixels = bufferBytes(*readback, size * size * 4);
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const float* source = video[y / 2][x / 2];
            const std::uint8_t* bgra = &pixels[(y * size + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const double expected = std::round(std::pow(source[c], gamma) * 255.0);
                EXPECT_NEAR(bgra[2 - c], expected, 1.0) << x << "," << y << " channel " << c;
            }
            EXPECT_EQ(bgra[3], 255) << x << "," << y;
        }
    }
}

// Texels that differ from their neighbours in every channel, so that any blend of two shows.
std::vector<float> patternTexels(std::uint32_t width, std::uint32_t height) {
    std::vector<float> texels(width * height * 4, 1.0f);
    for (std::uint32_t i = 0; i < width * height; ++i) {
        texels[i * 4 + 0] = static_cast<float>(i % 7) / 7.0f;
        texels[i * 4 + 1] = static_cast<float>(i % 5) / 5.0f;
        texels[i * 4 + 2] = static_cast<float>(i % 3) / 3.0f;
    }
    return texels;
}

// The whole-texel pipeline, with the edge-clamping sampler it is built with, stands in for the nearest
// and pixel-scaling filters at whole scales and for any filter at one texel a pixel: it must draw the
// same bytes.
TEST_F(VideoInterfaceTest, WholeTexelsDrawWhatTheFiltersDrawAtWholeScales) {
    constexpr std::uint32_t source = 4; // the video image is the top-left 3 x 2 texels
    const std::vector<float> texels = patternTexels(source, source);
    auto input = uploadedTexture(source, source, RenderFormat::R32G32B32A32_FLOAT, texels.data(), texels.size() * 4);
    const float textureSize[2] = {float(source), float(source)};
    const float video[2] = {3.0f, 2.0f};
    const ferrin::RenderSampler* nearest = library_->nearestSamplers.borderBorder.get();
    const ferrin::RenderSampler* linear = library_->linearSamplers.borderBorder.get();
    const ferrin::RenderSampler* centres = library_->nearestSamplers.clampClamp.get();
    for (const std::uint32_t scale : {1u, 2u, 3u, 4u}) {
        const auto draw = [&](const Lumara::FixedPipeline& pass, const ferrin::RenderSampler* sampler) {
            return drawPillarboxed(pass, sampler, input.get(), textureSize, video, 3 * scale, 2 * scale);
        };
        const std::vector<std::uint8_t> fetched = draw(library_->videoInterfaceWholeTexels, centres);
        EXPECT_EQ(fetched, draw(library_->videoInterfaceNearest, nearest)) << "nearest at " << scale;
        EXPECT_EQ(fetched, draw(library_->videoInterfacePixelScaling, linear)) << "pixel scaling at " << scale;
        if (scale == 1) {
            EXPECT_EQ(fetched, draw(library_->videoInterfaceLinear, linear)) << "linear";
        }
    }
}

// A 16:9 image of a 4:3 screen at three times gets its width as 320 x 3.9999996, a float rounding
// below 1280: the whole-texel pipeline shows the picture of the whole width it stands for, as the
// nearest filter draws it. The pixel-scaling filter's samples drift off the texel centres by float roundings, a
// ten-thousandth of a texel at that width, which the gamma lifts to a few steps in near-black channels.
TEST_F(VideoInterfaceTest, WholeTexelsShowTheWholeWidthThatAFloatRoundingStandsFor) {
    constexpr std::uint32_t width = 1280;
    constexpr std::uint32_t height = 2;
    std::vector<std::uint8_t> texels(width * height * 4);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>((i * 97) % 251);
    auto input = uploadedTexture(width, height, RenderFormat::R8G8B8A8_UNORM, texels.data(), texels.size());
    const float textureSize[2] = {float(width), float(height)};
    const float rounded[2] = {320.0f * (4.0f / 3.0f * 3.0f - 4e-7f), float(height)};
    const float whole[2] = {float(width), float(height)};
    ASSERT_NE(rounded[0], whole[0]) << "the fixture needs a width off the whole one";
    const ferrin::RenderSampler* nearest = library_->nearestSamplers.borderBorder.get();
    const std::vector<std::uint8_t> fetched =
        drawPillarboxed(library_->videoInterfaceWholeTexels, library_->nearestSamplers.clampClamp.get(), input.get(),
                        textureSize, rounded, width, height);
    EXPECT_EQ(fetched, drawPillarboxed(library_->videoInterfaceNearest, nearest, input.get(), textureSize, whole,
                                       width, height));
    EXPECT_EQ(fetched, drawPillarboxed(library_->videoInterfaceNearest, nearest, input.get(), textureSize, rounded,
                                       width, height));
    const std::vector<std::uint8_t> scaled =
        drawPillarboxed(library_->videoInterfacePixelScaling, library_->linearSamplers.borderBorder.get(), input.get(),
                        textureSize, rounded, width, height);
    for (std::size_t i = 0; i < fetched.size(); ++i) {
        EXPECT_NEAR(fetched[i], scaled[i], 4) << "pixel " << i / 4 % (width + 2) << "," << i / 4 / (width + 2);
    }
}

} // namespace video_interface_vulkan_test
} // namespace ferrin_test
