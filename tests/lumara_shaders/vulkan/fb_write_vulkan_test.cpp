// Framebuffer write-back on lavapipe, checked against values worked out apart from the programs: the
// bytes of each pixel format in guest order as Python's struct packs them ('>I', '>H'), the console's
// depth word, the dither matrices by screen position and the low bits of the random dither, from this
// reference (seed a, element index b):
//   def tea(a, b):
//       s = 0
//       for _ in range(16):
//           s = (s + 0x9E3779B9) & M
//           a = (a + ((((b << 4) & M) + 0xA341316C) ^ ((b + s) & M) ^ ((b >> 5) + 0xC8013EA4))) & M
//           b = (b + ((((a << 4) & M) + 0xAD90777D) ^ ((a + s) & M) ^ ((a >> 5) + 0x7E95761E))) & M
//       return a            # M = 0xFFFFFFFF; the dither is tea(seed, k) & 7
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "ferrin/render_framebuffer.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace ferrin_test {
namespace fb_write_vulkan_test {

using ferrin::RenderFormat;

constexpr std::uint32_t imageSize = 8;
constexpr std::uint64_t outputBytes = imageSize * imageSize * 4;

class FbWriteTest : public ComputePassTest {
protected:
    // Runs `pass` over the image of float texels (RGBA or R by `format`), answering the output buffer.
    std::vector<std::uint8_t> write(const Lumara::FixedPipeline& pass, RenderFormat format, const float* texels,
                                    const Lumara::FbCommonCB& constants) {
        const std::uint32_t channels = format == RenderFormat::R32_FLOAT ? 1 : 4;
        auto input = uploadedTexture(imageSize, imageSize, format, texels, imageSize * imageSize * channels * 4);
        auto output = storageBuffer(outputBytes);
        auto view = output->createBufferFormattedView(RenderFormat::R32_UINT);
        Lumara::FbWriteBufferDescriptorSet bufferSet(device_.get());
        Lumara::FbWriteTextureDescriptorSet textureSet(device_.get());
        bufferSet.get()->setBuffer(bufferSet.gOutput, output.get(), 0, nullptr, view.get());
        textureSet.get()->setTexture(textureSet.gInput, input.get(), ferrin::RenderTextureLayout::SHADER_READ,
                                     nullptr);
        bindCompute(pass, &constants, sizeof(constants));
        list_->setComputeDescriptorSet(bufferSet.get(), 0);
        list_->setComputeDescriptorSet(textureSet.get(), 1);
        list_->dispatch(1, 1, 1);
        auto readback = readBack(output.get(), outputBytes);
        run();
        return bufferBytes(*readback, outputBytes);
    }

    // The dither value added at each element, read from three writes of 16-bit colour: a channel byte
    // of 16 - j gains one in its top five bits exactly when the dither is at least j.
    std::array<int, imageSize * imageSize> ditherValues(std::uint32_t pattern, std::uint32_t seed,
                                                        std::array<std::uint32_t, 2> offset,
                                                        std::array<std::uint32_t, 2> resolution) {
        std::array<int, imageSize * imageSize> dither{};
        const int thresholds[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 7, 7}};
        for (int pass = 0; pass < 3; ++pass) {
            std::vector<float> texels(imageSize * imageSize * 4);
            for (std::size_t i = 0; i < texels.size(); i += 4) {
                for (int c = 0; c < 3; ++c) texels[i + c] = static_cast<float>(16 - thresholds[pass][c]) / 255.0f;
                texels[i + 3] = 1.0f;
            }
            const Lumara::FbCommonCB constants{{offset[0], offset[1]}, {resolution[0], resolution[1]}, 0, 2,
                                               pattern, seed, 0};
            const std::vector<std::uint8_t> bytes =
                write(library_->fbWriteColor, RenderFormat::R32G32B32A32_FLOAT, texels.data(), constants);
            const int channelCount = pass == 2 ? 1 : 3;
            for (std::size_t k = 0; k < dither.size(); ++k) {
                const unsigned word = bytes[k * 4] << 8 | bytes[k * 4 + 1];
                const unsigned fives[3] = {word >> 11 & 31, word >> 6 & 31, word >> 1 & 31};
                for (int c = 0; c < channelCount; ++c) dither[k] += fives[c] == 2;
            }
        }
        return dither;
    }
};

TEST_F(FbWriteTest, ColorPixelsAreStoredInGuestByteOrder) {
    // Pixel 0 is (1, 0.5, 0.25, 0), pixel 1 (0, 0.75, 1, 1); 127.5 and 191.25 round to even.
    std::vector<float> texels(imageSize * imageSize * 4, 0.0f);
    const float pixels[8] = {1.0f, 0.5f, 0.25f, 0.0f, 0.0f, 0.75f, 1.0f, 1.0f};
    std::memcpy(texels.data(), pixels, sizeof(pixels));
    struct Case {
        std::uint32_t siz;
        std::uint32_t fmt;
        std::array<std::uint8_t, 8> bytes; // elements 0 and 1
    };
    const Case cases[] = {
        {3, 0, {0xff, 0x80, 0x40, 0x00, 0x00, 0xbf, 0xff, 0xff}}, // struct.pack('>I', ...)
        {2, 0, {0xfc, 0x10, 0x00, 0x00, 0x05, 0xff, 0x00, 0x00}}, // struct.pack('>H', ...), no dither
        {1, 4, {0xff, 0x00, 0x00, 0x00, 0xbf, 0x00, 0x00, 0x00}}, // red of even x, green of odd x
        {1, 2, {0xff, 0x00, 0x00, 0x00, 0xbf, 0x00, 0x00, 0x00}},
        {2, 3, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Lumara::FbCommonCB constants{{0, 0}, {2, 1}, c.fmt, c.siz, 3, 0, 0};
        const std::vector<std::uint8_t> bytes =
            write(library_->fbWriteColor, RenderFormat::R32G32B32A32_FLOAT, texels.data(), constants);
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            EXPECT_EQ(bytes[i], c.bytes[i]) << "siz " << c.siz << " fmt " << c.fmt << " byte " << i;
        }
    }
}

TEST_F(FbWriteTest, OrderedDitherFollowsTheScreenPosition) {
    // Matrices as the console documents them, indexed by (y & 3) * 4 + (x & 3) of the screen position.
    const int magicSquare[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    const int bayer[16] = {0, 4, 1, 5, 4, 0, 5, 1, 3, 7, 2, 6, 7, 3, 6, 2};
    for (std::uint32_t pattern : {0u, 1u}) {
        const int* matrix = pattern == 0 ? magicSquare : bayer;
        // Offset (1, 2): the pixels at x 1 to 4, y 2 to 5, stored at y * 4 + x.
        const auto dither = ditherValues(pattern, 0, {1, 2}, {4, 4});
        for (int y = 2; y < 6; ++y) {
            for (int x = 1; x < 5; ++x) {
                EXPECT_EQ(dither[y * 4 + x], matrix[(y & 3) * 4 + (x & 3)])
                    << "pattern " << pattern << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(FbWriteTest, RandomDitherIsTheLowBitsOfTheSeedMix) {
    struct Case {
        std::uint32_t seed;
        std::array<int, 32> low; // tea(seed, k) & 7 for k = 0 to 31
    };
    const Case cases[] = {
        {0, {5, 1, 3, 7, 1, 5, 7, 6, 0, 2, 1, 5, 4, 6, 7, 3, 0, 2, 5, 4, 2, 5, 5, 7, 7, 4, 3, 5, 5, 7, 3, 0}},
        {0x12345678, {5, 5, 3, 2, 6, 0, 4, 0, 5, 7, 0, 0, 1, 0, 4, 2, 0, 3, 3, 1, 0, 4, 5, 4, 4, 0, 5, 2, 1, 5, 5, 7}},
    };
    for (const Case& c : cases) {
        const auto dither = ditherValues(2, c.seed, {0, 0}, {8, 4});
        for (std::size_t k = 0; k < c.low.size(); ++k) EXPECT_EQ(dither[k], c.low[k]) << c.seed << " k " << k;
    }
    // Pattern 3 adds nothing.
    const auto none = ditherValues(3, 0x12345678, {0, 0}, {8, 4});
    for (std::size_t k = 0; k < 32; ++k) EXPECT_EQ(none[k], 0) << k;
}

TEST_F(FbWriteTest, DepthIsStoredAsTheConsolesWordInGuestByteOrder) {
    // Depth 1.0 is exponent 7, mantissa 0x7FF; the rest from the 18-bit value's leading ones.
    struct Case {
        float depth;
        std::uint8_t high;
        std::uint8_t low;
    };
    const Case cases[] = {{1.0f, 0xff, 0xfc},  {0.0f, 0x00, 0x00}, {0.5f, 0x20, 0x00},
                          {0.75f, 0x3f, 0xfc}, {0.999f, 0xfb, 0xe4}, {0.25f, 0x10, 0x00},
                          {2.0f, 0xff, 0xfc},  {-1.0f, 0x00, 0x00}};
    std::vector<float> texels(imageSize * imageSize, 0.0f);
    for (std::size_t i = 0; i < std::size(cases); ++i) texels[i] = cases[i].depth;
    const Lumara::FbCommonCB constants{{0, 0}, {8, 1}, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> bytes = write(library_->fbWriteDepth, RenderFormat::R32_FLOAT, texels.data(),
                                                  constants);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::array<std::uint8_t, 4> expected = {cases[i].high, cases[i].low, 0, 0}; // struct.pack('>H')
        for (int b = 0; b < 4; ++b) EXPECT_EQ(bytes[i * 4 + b], expected[b]) << cases[i].depth << " byte " << b;
    }
}

TEST_F(FbWriteTest, MultisampledDepthIsReadFromItsFirstSample) {
    // A four-sample depth target cleared to 1.0 and then to 0.5 over its left half: words 0xFFFC and
    // 0x2000, struct.pack('>H', ...).
    ferrin::RenderTextureDesc desc = textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, 4, 1,
                                                 RenderFormat::D32_FLOAT, ferrin::RenderTextureFlag::DEPTH_TARGET);
    desc.multisampling.sampleCount = 4;
    auto depth = device_->createTexture(desc);
    ferrin::RenderFramebufferDesc framebufferDesc;
    framebufferDesc.depthAttachment = depth.get();
    auto framebuffer = device_->createFramebuffer(framebufferDesc);
    toLayout(depth.get(), ferrin::RenderTextureLayout::DEPTH_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
    list_->setFramebuffer(framebuffer.get());
    list_->clearDepth(true, false, 1.0f, 0, nullptr, 0);
    const ferrin::RenderRect left{0, 0, 2, 1};
    list_->clearDepth(true, false, 0.5f, 0, &left, 1);
    toLayout(depth.get(), ferrin::RenderTextureLayout::SHADER_READ, ferrin::RenderBarrierStage::COMPUTE);

    auto output = storageBuffer(outputBytes);
    auto view = output->createBufferFormattedView(RenderFormat::R32_UINT);
    Lumara::FbWriteBufferDescriptorSet bufferSet(device_.get());
    Lumara::FbWriteTextureDescriptorSet textureSet(device_.get());
    bufferSet.get()->setBuffer(bufferSet.gOutput, output.get(), 0, nullptr, view.get());
    textureSet.get()->setTexture(textureSet.gInput, depth.get(), ferrin::RenderTextureLayout::SHADER_READ, nullptr);
    const Lumara::FbCommonCB constants{{0, 0}, {4, 1}, 0, 0, 0, 0, 0};
    bindCompute(library_->fbWriteDepthMS, &constants, sizeof(constants));
    list_->setComputeDescriptorSet(bufferSet.get(), 0);
    list_->setComputeDescriptorSet(textureSet.get(), 1);
    list_->dispatch(1, 1, 1);
    auto readback = readBack(output.get(), 16);
    run();

    const std::uint8_t expected[16] = {0x20, 0x00, 0, 0, 0x20, 0x00, 0, 0, 0xff, 0xfc, 0, 0, 0xff, 0xfc, 0, 0};
    const std::vector<std::uint8_t> bytes = bufferBytes(*readback, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], expected[i]) << "pixel " << i / 4 << " byte " << i % 4;
}

} // namespace fb_write_vulkan_test
} // namespace ferrin_test
