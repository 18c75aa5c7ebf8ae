// The texture loaders on lavapipe: PNG and uncompressed DDS images (every mip) read back as
// ImageMagick decodes them, block-compressed DDS mips read back block for block as the file holds
// them (the texture widened to whole blocks) and sample as ImageMagick decodes them, the upload
// sizes, and bytes that load nothing.
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"
#include "lumara/shaders/shader_library.h"
#include "lumara/textures/texture_cache.h"
#include "tests/ferrin/vulkan/test_objects.h"
#include "tests/ferrin/vulkan/vulkan_harness.h"

#include "ferrin/render_command_queue.h"
#include "ferrin/render_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace ferrin_test {
namespace texture_loading_vulkan_test {

using ferrin::RenderFormat;

// Opens in binary mode and reads through stream-buffer iterators, so no byte is translated or
// skipped as whitespace. A fixture that can't be opened only records a failure and yields an empty
// vector; the caller carries on and fails again at its own checks.
std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(ZANTH_TEXTURE_LOADING_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps one command list open for the whole test. load() records into it, readMip() appends a copy
// and calls run(), and run() submits the lot, waits and opens the list again, so the tests can mix
// loads, draws and reads in any order.
class TextureLoadingTest : public VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        queue_ = device_->createCommandQueue(ferrin::RenderCommandListType::DIRECT);
        list_ = queue_->createCommandList();
        fence_ = device_->createCommandFence();
        list_->begin();
    }

    void TearDown() override {
        // Everything made from device_ goes before the base class tears down, and the list goes
        // before the queue that created it.
        uploads_.clear();
        fence_.reset();
        list_.reset();
        queue_.reset();
        VulkanTest::TearDown();
    }

    // Only records work into list_; the texture has its contents once the next run() has finished.
    // Returns null when the loader refuses the bytes.
    std::unique_ptr<Lumara::Texture> load(const std::vector<uint8_t>& bytes) {
        std::unique_ptr<ferrin::RenderBuffer> upload;
        auto texture = Lumara::TextureCache::loadTextureFromBytes(device_.get(), list_.get(), bytes.data(),
                                                                  bytes.size(), upload);
        // The recorded commands run later than this call, so the upload buffer they use has to
        // outlive it.
        if (upload) uploads_.push_back(std::move(upload));
        return texture;
    }

    // Level `mip` of the texture, rows of whole pixels or blocks tightly packed.
    std::vector<uint8_t> readMip(Lumara::Texture& texture, uint32_t mip) {
        // Sizes below are counted in units: one pixel for plain formats, one 4x4 block for
        // compressed ones.
        const uint32_t block = ferrin::isBlockCompressedFormat(texture.format) ? 4 : 1;
        const uint32_t width = std::max(1u, texture.width >> mip);
        const uint32_t height = std::max(1u, texture.height >> mip);
        // Rounded up, since a mip smaller than a block still fills one. A 4x2 BC3 mip has (4 + 3)
        // / 4 = 1 unit per row and (2 + 3) / 4 = 1 row, so 16 bytes in all.
        const uint32_t rowUnits = (width + block - 1) / block;
        const uint32_t rows = (height + block - 1) / block;
        const uint64_t size = uint64_t(rowUnits) * rows * ferrin::renderFormatSize(texture.format);
        auto readback = readbackBuffer(*device_, size);
        // Before the copy the buffer has to accept writes and the texture has to be in the copy
        // source layout. The texture stays in that layout afterwards, so a later use in a shader
        // would need another barrier.
        const ferrin::RenderBufferBarrier destination{readback.get(), ferrin::RenderBufferAccess::WRITE};
        const ferrin::RenderTextureBarrier source{texture.texture.get(),
                                                  ferrin::RenderTextureLayout::COPY_SOURCE};
        list_->barriers(ferrin::RenderBarrierStage::COPY, &destination, 1, &source, 1);
        ferrin::RenderTextureCopyLocation to;
        to.buffer = readback.get();
        to.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
        // The row length is given in pixels, not units, hence the multiplication by the block
        // size; it makes the rows tightly packed, unlike the 256-byte rows of the uploads.
        to.placedFootprint = {texture.format, width, height, 1, rowUnits * block, 0};
        ferrin::RenderTextureCopyLocation from;
        from.texture = texture.texture.get();
        from.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
        from.subresource.mipLevel = mip;
        list_->copyTextureRegion(to, from, 0, 0, 0, nullptr);
        // Makes the copied bytes available for reading on the CPU once the list has run.
        const ferrin::RenderBufferBarrier host{readback.get(), ferrin::RenderBufferAccess::READ};
        list_->barriers(ferrin::RenderBarrierStage::COPY, &host, 1, nullptr, 0);
        // Nothing has been copied until this returns, so the buffer may only be read after it.
        run();
        return bufferBytes(*readback, size);
    }

    // Submits all that was recorded since the last begin(), including the uploads of earlier
    // load() calls. The wait has to come before begin(), because a list can't be recorded again
    // while the GPU still executes it.
    void run() {
        list_->end();
        const ferrin::RenderCommandList* lists[] = {list_.get()};
        queue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence_.get());
        queue_->waitForCommandFence(fence_.get());
        list_->begin();
    }

    std::unique_ptr<ferrin::RenderCommandQueue> queue_;
    std::unique_ptr<ferrin::RenderCommandList> list_;
    // One fence serves every submission, because run() waits on it before it returns.
    std::unique_ptr<ferrin::RenderCommandFence> fence_;
    // Holds one buffer for each load that made one, until TearDown.
    std::vector<std::unique_ptr<ferrin::RenderBuffer>> uploads_;
};

// Turns BGRA into RGBA, or back, on its own copy of the pixels: {1, 2, 3, 4} becomes {3, 2, 1, 4}.
// A tail shorter than four bytes stays as it is.
std::vector<uint8_t> swapRedBlue(std::vector<uint8_t> pixels) {
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

TEST_F(TextureLoadingTest, PNGImagesLoadAsImageMagickDecodesThem) {
    auto texture = load(fixture("pattern.png"));
    // Stops the test here, since the lines below dereference the texture.
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(texture->width, 16u);
    EXPECT_EQ(texture->height, 8u);
    EXPECT_EQ(texture->mipmaps, 1u);
    EXPECT_EQ(texture->memorySize, 256u * 8); // 64-byte rows padded to 256
    EXPECT_EQ(readMip(*texture, 0), fixture("pattern.rgba"));

    auto pixel = load(fixture("pixel.png"));
    ASSERT_NE(pixel, nullptr);
    // A single 4-byte pixel still takes one padded row.
    EXPECT_EQ(pixel->memorySize, 256u);
    const std::vector<uint8_t> pattern = fixture("pattern.rgba");
    // The one-pixel image holds the first pixel of the pattern, so its expected bytes are the
    // first four of the pattern's.
    EXPECT_EQ(readMip(*pixel, 0), std::vector<uint8_t>(pattern.begin(), pattern.begin() + 4));
}

TEST_F(TextureLoadingTest, UncompressedDDSLoadsEveryMip) {
    const std::vector<uint8_t> file = fixture("none.dds");
    auto texture = load(file);
    ASSERT_NE(texture, nullptr);
    // The file's channel order is kept rather than converted, which is why level 0 is swapped
    // below before it is compared with the RGBA fixture.
    EXPECT_EQ(texture->format, RenderFormat::B8G8R8A8_UNORM);
    EXPECT_EQ(texture->width, 16u);
    EXPECT_EQ(texture->height, 8u);
    ASSERT_EQ(texture->mipmaps, 4u);
    // Mips at 512-byte offsets, rows padded to 256 bytes: 8 rows, 4, 2, 1.
    EXPECT_EQ(texture->memorySize, 2048u + 1024 + 512 + 256);
    EXPECT_EQ(swapRedBlue(readMip(*texture, 0)), fixture("none.rgba"));
    // ImageMagick reads level 0 only; the others must read back as the file stores them.
    size_t offset = 128 + 16 * 8 * 4;
    for (uint32_t mip = 1; mip < 4; ++mip) {
        // The sizes are 8x4x4 = 128, 4x2x4 = 32 and 2x1x4 = 8 bytes. No clamp to 1 is needed, as
        // the height only reaches 1 at mip 3.
        const size_t size = size_t(16 >> mip) * (8 >> mip) * 4;
        EXPECT_EQ(readMip(*texture, mip),
                  std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + size))
            << "mip " << mip;
        offset += size;
    }
    // 640 + 128 + 32 + 8 = 808: the four levels account for every byte of the file.
    EXPECT_EQ(offset, file.size());
}

TEST_F(TextureLoadingTest, BlockCompressedDDSKeepsItsBlocks) {
    const std::vector<uint8_t> dxt1 = fixture("dxt1.dds");
    auto bc1 = load(dxt1);
    ASSERT_NE(bc1, nullptr);
    EXPECT_EQ(bc1->format, RenderFormat::BC1_UNORM);
    EXPECT_EQ(bc1->width, 8u); // 6 widened to whole blocks
    EXPECT_EQ(bc1->height, 8u);
    // 8x8 pixels are 2x2 blocks of 8 bytes, so the 32 bytes after the 128-byte header are the
    // whole of the file's data.
    EXPECT_EQ(readMip(*bc1, 0), std::vector<uint8_t>(dxt1.begin() + 128, dxt1.end()));

    const std::vector<uint8_t> dxt5 = fixture("dxt5.dds");
    auto bc3 = load(dxt5);
    ASSERT_NE(bc3, nullptr);
    EXPECT_EQ(bc3->format, RenderFormat::BC3_UNORM);
    ASSERT_EQ(bc3->mipmaps, 3u);
    // 16x8 is 4x2 blocks and 8x4 is 2x1; 4x2 is less than a block high but still stored as one.
    const size_t blocks[] = {8, 2, 1};
    size_t offset = 128;
    for (uint32_t mip = 0; mip < 3; ++mip) {
        EXPECT_EQ(readMip(*bc3, mip),
                  std::vector<uint8_t>(dxt5.begin() + offset, dxt5.begin() + offset + blocks[mip] * 16))
            << "mip " << mip;
        offset += blocks[mip] * 16;
    }
}

// Level 0 drawn texel for texel by the texture copy pass, which decodes the blocks as it fetches.
TEST_F(TextureLoadingTest, BlockCompressedTexturesSampleAsImageMagickDecodesThem) {
    Lumara::ShaderLibrary library(false, false);
    library.setupCommonShaders(*interface_, *device_);
    // The pipeline has to be built for the format of the targets created below.
    ASSERT_EQ(library.colorFormat(), RenderFormat::R8G8B8A8_UNORM);
    // The sizes are those of the original images. The dxt1 texture is 8x8 after widening, but only
    // its 6x6 real pixels are drawn and compared.
    const struct {
        const char* name;
        uint32_t width, height;
    } cases[] = {{"dxt1", 6, 6}, {"dxt5", 16, 8}};
    for (const auto& c : cases) {
        auto texture = load(fixture(std::string(c.name) + ".dds"));
        ASSERT_NE(texture, nullptr) << c.name;
        // The loaded texture has to be in the shader read layout before the draw samples it.
        const ferrin::RenderTextureBarrier ready{texture->texture.get(),
                                                 ferrin::RenderTextureLayout::SHADER_READ};
        list_->barriers(ferrin::RenderBarrierStage::GRAPHICS, nullptr, 0, &ready, 1);
        ColorTarget target = colorTarget(*device_, c.width, c.height, RenderFormat::R8G8B8A8_UNORM);
        const ferrin::RenderTextureBarrier drawn{target.texture.get(),
                                                 ferrin::RenderTextureLayout::COLOR_WRITE};
        list_->barriers(ferrin::RenderBarrierStage::GRAPHICS, nullptr, 0, &drawn, 1);
        // The set, the target and the texture must all live until the draw has executed, which
        // happens only inside readMip() below.
        Lumara::TextureCopyDescriptorSet set(device_.get());
        set.get()->setTexture(set.gInput, texture->texture.get(), ferrin::RenderTextureLayout::SHADER_READ,
                              nullptr);
        const Lumara::TextureCopyCB cb{{0.0f, 0.0f}, {float(c.width), float(c.height)}};
        const ferrin::RenderViewport viewport{0, 0, float(c.width), float(c.height), 0, 1};
        const ferrin::RenderRect scissor{0, 0, int32_t(c.width), int32_t(c.height)};
        list_->setFramebuffer(target.framebuffer.get());
        list_->setViewports(&viewport, 1);
        list_->setScissors(&scissor, 1);
        list_->setPipeline(library.textureCopy.pipeline.get());
        list_->setGraphicsPipelineLayout(library.textureCopy.pipelineLayout.get());
        list_->setGraphicsPushConstants(0, &cb, 0, sizeof(cb));
        list_->setGraphicsDescriptorSet(set.get(), 0);
        // No vertex buffer is bound, so the vertex shader has to produce the three vertices
        // itself.
        list_->drawInstanced(3, 1, 0, 0);
        // Vulkan allows no image copy inside a render pass, so the framebuffer is unbound before
        // readMip() records its copy.
        list_->setFramebuffer(nullptr);
        // A wrapper that lets readMip() read the render target; only the four fields set here are
        // used by it. The image moves out of target, while the framebuffer there still refers to
        // it.
        Lumara::Texture drawnImage;
        drawnImage.texture = std::move(target.texture);
        drawnImage.format = RenderFormat::R8G8B8A8_UNORM;
        drawnImage.width = c.width;
        drawnImage.height = c.height;
        // Submits the upload, the draw and the copy together.
        const std::vector<uint8_t> pixels = readMip(drawnImage, 0);
        const std::vector<uint8_t> expected = fixture(std::string(c.name) + ".rgba");
        // The loop indexes both vectors by the size of the expected one.
        ASSERT_EQ(pixels.size(), expected.size()) << c.name;
        // Decoders round the blocks' interpolated colours differently.
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(pixels[i], expected[i], 4) << c.name << " texel " << i / 4 << " channel " << i % 4;
        }
        // drawnImage is declared after target and so destroyed before it. Without this reset the
        // framebuffer would outlive the image it was made from.
        target.framebuffer.reset();
    }
}

TEST_F(TextureLoadingTest, BytesThatAreNoImageLoadNothing) {
    // Most cases below are this file, which loads in the test above, with one property spoiled.
    std::vector<uint8_t> dds = fixture("none.dds");
    std::vector<uint8_t> notDDS = dds;
    // The magic is "DDS " with a trailing space; this replaces the space.
    notDDS[3] = 'Z';
    // One byte short, so the header is whole but the last mip lacks its final byte.
    std::vector<uint8_t> truncated(dds.begin(), dds.end() - 1);
    std::vector<uint8_t> manyMips = dds;
    // Byte 28 is the low byte of the little-endian mip count.
    manyMips[28] = 6; // a 16x8 image has five levels
    std::vector<uint8_t> noRenderFormat = dds;
    // Bytes 104 to 107 are the alpha mask of the header's pixel format.
    std::fill(noRenderFormat.begin() + 104, noRenderFormat.begin() + 108, 0); // no alpha mask: B8G8R8X8
    // The same pixels as a one-dimensional DX10 file eight rows high.
    std::vector<uint8_t> oneDimensional(dds.begin(), dds.begin() + 128);
    const uint32_t dx10[5] = {87, 2, 0, 1, 0}; // B8G8R8A8_UNORM, 1D, one layer
    // Or-ed in, so that the other pixel format flags stay set. The FourCC itself sits at byte 84.
    oneDimensional[80] |= 0x4;                 // a FourCC code
    std::memcpy(&oneDimensional[84], "DX10", 4);
    oneDimensional.insert(oneDimensional.end(), reinterpret_cast<const uint8_t*>(dx10),
                          reinterpret_cast<const uint8_t*>(dx10) + sizeof(dx10));
    // The 20-byte extension goes between the header and the pixels, giving 128 + 20 + 680 bytes.
    oneDimensional.insert(oneDimensional.end(), dds.begin() + 128, dds.end());
    std::vector<uint8_t> png = fixture("pattern.png");
    // The signature and the IHDR chunk take 33 bytes, so the image size is there but the cut falls
    // in the next chunk's header, before any pixel data.
    std::vector<uint8_t> brokenPNG(png.begin(), png.begin() + 40);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {{"empty", {}},
                 {"three bytes", {'D', 'D', 'S'}},
                 {"not DDS", notDDS},
                 {"truncated", truncated},
                 {"too many mips", manyMips},
                 {"no render format", noRenderFormat},
                 {"1D with rows", oneDimensional},
                 {"broken PNG", brokenPNG}};
    for (const auto& c : cases) {
        // Calls the loader directly rather than through load(); list_ isn't submitted in this
        // test, so the buffer needn't be kept.
        std::unique_ptr<ferrin::RenderBuffer> upload;
        EXPECT_EQ(Lumara::TextureCache::loadTextureFromBytes(device_.get(), list_.get(), c.bytes.data(),
                                                             c.bytes.size(), upload),
                  nullptr)
            << c.what;
    }
}

} // namespace texture_loading_vulkan_test
} // namespace ferrin_test
