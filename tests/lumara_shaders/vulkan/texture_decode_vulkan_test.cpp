// The texture decoder on lavapipe: I4, I8, RGBA16 and RGBA32 tiles made by ImageMagick, laid into TMEM
// order (odd rows' words swapped, RGBA32 over both halves) by texture_decode_fixtures.py, decoded and
// compared with ImageMagick's own decode of the same image; the 4-bit IA texels whose alpha is the
// low bit; and palette lookups, where a palette number past 15 stays inside TMEM.
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace ferrin_test {
namespace texture_decode_vulkan_test {

using ferrin::RenderFormat;

constexpr std::uint32_t tmemSize = 4096;

std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(ZANTH_TEXTURE_DECODE_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TextureDecodeTest : public ComputePassTest {
protected:
    // The decoded tile as 8-bit RGBA, rows tightly packed.
    std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& tmemBytes, const Lumara::TextureDecodeCB& cb) {
        const std::uint32_t width = cb.Resolution[0];
        const std::uint32_t height = cb.Resolution[1];
        auto tmem = device_->createTexture(textureDesc(ferrin::RenderTextureDimension::TEXTURE_1D, tmemSize, 1,
                                                       RenderFormat::R8_UINT));
        upload(tmem.get(), tmemSize, 1, RenderFormat::R8_UINT, tmemBytes.data(), tmemSize);
        auto image = device_->createTexture(
            textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, width, height, RenderFormat::R8G8B8A8_UNORM,
                        ferrin::RenderTextureFlag::STORAGE | ferrin::RenderTextureFlag::UNORDERED_ACCESS));
        toLayout(image.get(), ferrin::RenderTextureLayout::GENERAL, ferrin::RenderBarrierStage::COMPUTE);
        Lumara::TextureDecodeDescriptorSet set(device_.get());
        set.get()->setTexture(set.TMEM, tmem.get(), ferrin::RenderTextureLayout::SHADER_READ, nullptr);
        set.get()->setTexture(set.RGBA32, image.get(), ferrin::RenderTextureLayout::GENERAL, nullptr);
        bindCompute(library_->textureDecode, &cb, sizeof(cb));
        list_->setComputeDescriptorSet(set.get(), 0);
        list_->dispatch((width + 7) / 8, (height + 7) / 8, 1);
        auto readback = readBack(image.get(), width, height, RenderFormat::R8G8B8A8_UNORM, width * height * 4);
        run();
        return bufferBytes(*readback, width * height * 4);
    }
};

TEST_F(TextureDecodeTest, TilesDecodeAsImageMagickDecodesThem) {
    struct Case {
        const char* name;
        std::uint32_t fmt;
        std::uint32_t siz;
        std::uint32_t width, height, address, stride; // as texture_decode_fixtures.py lays them
        int tolerance;
    };
    // ImageMagick widens five bits as c * 255 / 31, the console as c << 3 | c >> 2: they part by one
    // for c of 3, 7, 24 and 28.
    const Case cases[] = {{"i4", 4, 0, 16, 4, 512, 8, 0},
                          {"i8", 4, 1, 8, 4, 256, 8, 0},
                          {"rgba16", 0, 2, 8, 4, 128, 16, 1},
                          {"rgba32", 0, 3, 8, 4, 64, 16, 0}};
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> tmem = fixture(std::string(c.name) + ".tmem");
        const std::vector<std::uint8_t> expected = fixture(std::string(c.name) + ".rgba");
        ASSERT_EQ(tmem.size(), tmemSize) << c.name;
        ASSERT_EQ(expected.size(), c.width * c.height * 4) << c.name;
        const Lumara::TextureDecodeCB cb{{c.width, c.height}, c.fmt, c.siz, c.address, c.stride, 0, 0};
        const std::vector<std::uint8_t> decoded = decode(tmem, cb);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(decoded[i], expected[i], c.tolerance)
                << c.name << " texel " << i / 4 % c.width << "," << i / 4 / c.width << " channel " << i % 4;
        }
    }
}

TEST_F(TextureDecodeTest, FourBitIntensityAlphaKeepsAlphaInTheLowBit) {
    // 0xF: intensity 14 widened to 1.0, alpha 1; 0xE: intensity 1.0, alpha 0; 0x1: intensity 0, alpha 1.
    std::vector<std::uint8_t> tmem(tmemSize, 0);
    tmem[0] = 0xfe;
    tmem[1] = 0x10;
    const Lumara::TextureDecodeCB cb{{4, 1}, 3, 0, 0, 8, 0, 0};
    const std::vector<std::uint8_t> decoded = decode(tmem, cb);
    const std::uint8_t expected[16] = {255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i], expected[i]) << "texel " << i / 4 << " channel " << i % 4;
}

TEST_F(TextureDecodeTest, PaletteEntriesAreLookedUpInTheUpperHalf) {
    std::vector<std::uint8_t> tmem(tmemSize, 0);
    // 4-bit indices 1 and 2 into palette 3 of RGBA16 entries at 2,048 + (3 << 7) + (n << 3), big-endian:
    // 0xF801 is red with alpha, 0x07C0 green without.
    tmem[0] = 0x12;
    const std::uint8_t red[2] = {0xf8, 0x01};
    const std::uint8_t green[2] = {0x07, 0xc0};
    std::memcpy(&tmem[2048 + 384 + 8], red, 2);
    std::memcpy(&tmem[2048 + 384 + 16], green, 2);
    // 8-bit indices 5 and 6 at address 8 into IA16 entries at 2,048 + (b << 3): (i, a) as bytes.
    tmem[8] = 0x05;
    tmem[9] = 0x06;
    const std::uint8_t half[2] = {0x80, 0x40};
    const std::uint8_t opaqueless[2] = {0xff, 0x00};
    std::memcpy(&tmem[2048 + 40], half, 2);
    std::memcpy(&tmem[2048 + 48], opaqueless, 2);

    struct Case {
        const char* what;
        Lumara::TextureDecodeCB cb;
        std::uint8_t expected[8]; // two texels
    };
    const Case cases[] = {
        {"CI4, RGBA16 palette 3", {{2, 1}, 2, 0, 0, 8, 0x8000, 3}, {255, 0, 0, 255, 0, 255, 0, 0}},
        {"palette 19 is palette 3", {{2, 1}, 2, 0, 0, 8, 0x8000, 19}, {255, 0, 0, 255, 0, 255, 0, 0}},
        {"CI8, IA16 palette", {{2, 1}, 2, 1, 8, 8, 0xC000, 0}, {128, 128, 128, 64, 255, 255, 255, 0}},
        {"unknown palette mode", {{2, 1}, 2, 1, 8, 8, 0x4000, 0}, {0, 0, 0, 255, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> decoded = decode(tmem, c.cb);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(decoded[i], c.expected[i]) << c.what << " byte " << i;
    }
}

} // namespace texture_decode_vulkan_test
} // namespace ferrin_test
