// Bicubic scaling on lavapipe against the same four nearest reads and blend on the CPU: an input of
// distinct values per texel and channel, an output wider and taller than the input, so the reads
// past the input's edges show the sampler's clamp.
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ferrin_test {
namespace bicubic_scaling_vulkan_test {

using ferrin::RenderFormat;

constexpr std::uint32_t inputWidth = 8, inputHeight = 6, outputWidth = 10, outputHeight = 7;

float texel(std::int64_t x, std::int64_t y, int c) {
    x = std::clamp<std::int64_t>(x, 0, inputWidth - 1);
    y = std::clamp<std::int64_t>(y, 0, inputHeight - 1);
    return static_cast<float>((x * 7 + y * 13 + c * 5) % 17) / 16.0f;
}

// The pass's blend of its four reads, each the texel under the read position (a nearest sampler).
float reference(std::uint32_t x, std::uint32_t y, int c) {
    const double w = 0.9166667;
    const auto at = [&](double fx, double fy) {
        return double(texel(std::int64_t(std::floor(fx)), std::int64_t(std::floor(fy)), c));
    };
    const double first[2] = {x - 0.5 + 0.38636366, y - 0.5 + 0.38636366};
    const double second[2] = {x + 1.5 - 0.25, y + 1.5 - 0.25};
    const double row0 = at(first[0], first[1]) * w + at(second[0], first[1]) * (1 - w);
    const double row1 = at(first[0], second[1]) * w + at(second[0], second[1]) * (1 - w);
    return float(row0 * w + row1 * (1 - w));
}

class BicubicScalingTest : public ComputePassTest {};

TEST_F(BicubicScalingTest, EachTexelBlendsItsFourNearestReadsWithTheFirstWeighted) {
    std::vector<float> input(inputWidth * inputHeight * 4);
    for (std::uint32_t y = 0; y < inputHeight; ++y)
        for (std::uint32_t x = 0; x < inputWidth; ++x)
            for (int c = 0; c < 4; ++c) input[(y * inputWidth + x) * 4 + c] = texel(x, y, c);
    auto source = uploadedTexture(inputWidth, inputHeight, RenderFormat::R32G32B32A32_FLOAT, input.data(),
                                  input.size() * 4);
    auto output = device_->createTexture(
        textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, outputWidth, outputHeight,
                    RenderFormat::R32G32B32A32_FLOAT,
                    ferrin::RenderTextureFlag::STORAGE | ferrin::RenderTextureFlag::UNORDERED_ACCESS));
    toLayout(output.get(), ferrin::RenderTextureLayout::GENERAL, ferrin::RenderBarrierStage::COMPUTE);
    Lumara::BicubicDescriptorSet set(device_.get(), *library_);
    set.get()->setTexture(set.gInput, source.get(), ferrin::RenderTextureLayout::SHADER_READ, nullptr);
    set.get()->setTexture(set.gOutput, output.get(), ferrin::RenderTextureLayout::GENERAL, nullptr);
    const Lumara::BicubicCB cb{{inputWidth, inputHeight}, {outputWidth, outputHeight}};
    bindCompute(library_->bicubicScaling, &cb, sizeof(cb));
    list_->setComputeDescriptorSet(set.get(), 0);
    list_->dispatch(2, 1, 1); // 16 x 8 threads: those past the output write nothing
    const std::uint64_t size = outputWidth * outputHeight * 16;
    auto readback = readBack(output.get(), outputWidth, outputHeight, RenderFormat::R32G32B32A32_FLOAT, size);
    run();

    const std::vector<std::uint8_t> bytes = bufferBytes(*readback, size);
    std::vector<float> scaled(outputWidth * outputHeight * 4);
    std::memcpy(scaled.data(), bytes.data(), bytes.size());
    for (std::uint32_t y = 0; y < outputHeight; ++y) {
        for (std::uint32_t x = 0; x < outputWidth; ++x) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(scaled[(y * outputWidth + x) * 4 + c], reference(x, y, c), 1e-5f)
                    << "texel " << x << "," << y << " channel " << c;
            }
        }
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace bicubic_scaling_vulkan_test
} // namespace ferrin_test
