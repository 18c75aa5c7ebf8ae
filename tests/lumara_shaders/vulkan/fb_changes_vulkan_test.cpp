// Framebuffer change detection on lavapipe: words as guest memory holds them (bytes packed by Python's
// struct, '>H' and '>I') decoded into the change images, with the 5-5-5-1 widening (c << 3 | c >> 2)
// / 255, the console's depth word (depth 1.0 is exponent 7, mantissa 0x7FF), and the compare pass
// that marks and counts only the words that differ.
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace ferrin_test {
namespace fb_changes_vulkan_test {

using ferrin::RenderFormat;

// A test row is four 32-bit elements, 16 bytes, whatever the size of the words inside them.
constexpr std::uint32_t width = 4;

struct Decoded {
    std::vector<float> color;   // RGBA per pixel
    std::vector<float> depth;   // one per pixel
    std::vector<float> changed; // one per pixel
    // The value after the pass, which includes the start count handed to detect().
    std::uint32_t count = 0;
};

class FbChangesTest : public ComputePassTest {
protected:
    std::unique_ptr<ferrin::RenderTexture> storageImage(RenderFormat format) {
        return device_->createTexture(
            textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, width, 1, format,
                        ferrin::RenderTextureFlag::STORAGE | ferrin::RenderTextureFlag::UNORDERED_ACCESS));
    }

    // Runs `pass` over one row of `width` words given as guest bytes; the change images start at 0.5 so
    // that untouched pixels show.
    Decoded detect(const Lumara::FixedPipeline& pass, const std::array<std::uint8_t, width * 4>& newBytes,
                   const std::array<std::uint8_t, width * 4>& currentBytes, std::uint32_t siz, std::uint32_t fmt,
                   std::uint32_t startCount) {
        // The pass reads the words through typed R32_UINT views, which need buffers made with this
        // flag. On a little-endian host the bytes fc 02 00 00 load as 0x000002FC, so the pass has
        // to swap them to get 0xFC02.
        const std::uint32_t bufferFlags = ferrin::RenderBufferFlag::FORMATTED;
        auto newWords = filledBuffer(*device_, newBytes.data(), newBytes.size(), bufferFlags);
        auto currentWords = filledBuffer(*device_, currentBytes.data(), currentBytes.size(), bufferFlags);
        auto newView = newWords->createBufferFormattedView(RenderFormat::R32_UINT);
        auto currentView = currentWords->createBufferFormattedView(RenderFormat::R32_UINT);
        // Seeded by the caller, so a test can tell a pass that adds to the count from one that
        // overwrites it.
        auto count = filledBuffer(*device_, &startCount, 4,
                                  ferrin::RenderBufferFlag::STORAGE | ferrin::RenderBufferFlag::UNORDERED_ACCESS);
        auto color = storageImage(RenderFormat::R32G32B32A32_FLOAT);
        auto depth = storageImage(RenderFormat::R32_FLOAT);
        auto changed = storageImage(RenderFormat::R32_FLOAT);
        // Sixteen floats serve all three images: the RGBA upload takes all 64 bytes and the
        // single-channel ones the first 16.
        const std::vector<float> half(width * 4, 0.5f);
        upload(color.get(), width, 1, RenderFormat::R32G32B32A32_FLOAT, half.data(), width * 16);
        upload(depth.get(), width, 1, RenderFormat::R32_FLOAT, half.data(), width * 4);
        upload(changed.get(), width, 1, RenderFormat::R32_FLOAT, half.data(), width * 4);
        // upload() leaves an image in SHADER_READ, but the pass writes these as storage, so they
        // must move to GENERAL before the dispatch.
        for (auto* image : {color.get(), depth.get(), changed.get()}) {
            toLayout(image, ferrin::RenderTextureLayout::GENERAL, ferrin::RenderBarrierStage::COMPUTE);
        }

        // The sets are split as the pipeline layout expects: words and count at index 0, change
        // images at index 1. They are locals, so they must last until run() returns.
        Lumara::FbChangesInputDescriptorSet input(device_.get());
        Lumara::FbChangesOutputDescriptorSet output(device_.get());
        input.get()->setBuffer(input.gNewInput, newWords.get(), 0, nullptr, newView.get());
        input.get()->setBuffer(input.gCurInput, currentWords.get(), 0, nullptr, currentView.get());
        // Bound without a formatted view, unlike the word buffers: this buffer was not created
        // with the FORMATTED flag.
        input.get()->setBuffer(input.gOutputCount, count.get(), 0, nullptr, nullptr);
        output.get()->setTexture(output.gOutputChangeColor, color.get(), ferrin::RenderTextureLayout::GENERAL, nullptr);
        output.get()->setTexture(output.gOutputChangeDepth, depth.get(), ferrin::RenderTextureLayout::GENERAL, nullptr);
        output.get()->setTexture(output.gOutputChangeBoolean, changed.get(), ferrin::RenderTextureLayout::GENERAL,
                                 nullptr);
        // Mind the order: fmt comes before siz here, while detect() takes siz first. Both are
        // plain integers, so a swap would compile.
        const Lumara::FbCommonCB constants{{0, 0}, {width, 1}, fmt, siz, 0, 0, 0};
        bindCompute(pass, &constants, sizeof(constants));
        list_->setComputeDescriptorSet(input.get(), 0);
        list_->setComputeDescriptorSet(output.get(), 1);
        list_->dispatch(1, 1, 1);
        auto colorBack = readBack(color.get(), width, 1, RenderFormat::R32G32B32A32_FLOAT, width * 16);
        auto depthBack = readBack(depth.get(), width, 1, RenderFormat::R32_FLOAT, width * 4);
        auto changedBack = readBack(changed.get(), width, 1, RenderFormat::R32_FLOAT, width * 4);
        // Waits for the shader and the copies; the buffers read below are not filled until it
        // returns.
        run();

        Decoded decoded;
        decoded.color = floats(*colorBack, width * 4);
        decoded.depth = floats(*depthBack, width);
        decoded.changed = floats(*changedBack, width);
        const std::vector<std::uint8_t> countBytes = bufferBytes(*count, 4);
        std::memcpy(&decoded.count, countBytes.data(), 4);
        return decoded;
    }

    // Reads the first `count` floats of a host-readable buffer, which must hold at least count * 4
    // bytes. Call it after run().
    static std::vector<float> floats(ferrin::RenderBuffer& buffer, std::size_t count) {
        const std::vector<std::uint8_t> bytes = bufferBytes(buffer, count * 4);
        std::vector<float> values(count);
        std::memcpy(values.data(), bytes.data(), bytes.size());
        return values;
    }
};

// Covers float rounding alone: one step of an 8-bit channel is about 0.0039, so a channel that is
// off by one still fails.
constexpr float tolerance = 1e-6f;

TEST_F(FbChangesTest, SixteenBitColorWidensEachFiveBitChannel) {
    // struct.pack('>H', w) for 0xFC02, 0x07DF, 0xFFFF, 0x0001, each in the low half of its element.
    const std::array<std::uint8_t, width * 4> words = {0xfc, 0x02, 0, 0, 0x07, 0xdf, 0, 0,
                                                       0xff, 0xff, 0, 0, 0x00, 0x01, 0, 0};
    // In 0xFC02 the fields are 31, 16, 1 and alpha 0: 16 widens to 128 | 4 = 132 and 1 to 8. In
    // 0x07DF blue is 15, giving 120 | 3 = 123, and the single alpha bit becomes 255.
    const float expected[width][4] = {
        {255, 132, 8, 0}, {0, 255, 123, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}};
    // The same words go in as new and current, yet each pixel must come out marked: this pass does
    // not depend on a difference.
    const Decoded decoded = detect(library_->fbChangesNew, words, words, 2, 0, 0);
    for (std::uint32_t x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(decoded.color[x * 4 + c], expected[x][c] / 255.0f, tolerance) << x << " channel " << c;
        }
        EXPECT_EQ(decoded.changed[x], 1.0f) << x;
        EXPECT_EQ(decoded.depth[x], 0.5f) << "depth left alone at " << x;
    }
}

TEST_F(FbChangesTest, EightAndThirtyTwoBitColorDecodeByteByByte) {
    // 32-bit: struct.pack('>I', 0x11223344) is red 0x11 .. alpha 0x44.
    const std::array<std::uint8_t, width * 4> rgba32 = {0x11, 0x22, 0x33, 0x44, 0xff, 0x00, 0x80, 0x01,
                                                        0, 0, 0, 0, 0, 0, 0, 0};
    // siz 3 selects 32-bit words. Alpha is a full byte here, so 0x01 must give 1 / 255 and not the
    // 0 or 1 of the 16-bit format.
    const Decoded wide = detect(library_->fbChangesNew, rgba32, rgba32, 3, 0, 0);
    const float expected32[2][4] = {{0x11, 0x22, 0x33, 0x44}, {0xff, 0x00, 0x80, 0x01}};
    for (int x = 0; x < 2; ++x) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(wide.color[x * 4 + c], expected32[x][c] / 255.0f, tolerance);
    }
    // 8-bit: the element's low byte in all four channels.
    const std::array<std::uint8_t, width * 4> bytes8 = {0x80, 0, 0, 0, 0xff, 0, 0, 0, 0x00, 0, 0, 0, 0x33, 0, 0, 0};
    // 0x80 / 255 is about 0.50196, far enough from the 0.5 fill that a pixel the pass never wrote
    // would fail.
    const Decoded narrow = detect(library_->fbChangesNew, bytes8, bytes8, 1, 0, 0);
    const float expected8[width] = {0x80, 0xff, 0x00, 0x33};
    for (std::uint32_t x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(narrow.color[x * 4 + c], expected8[x] / 255.0f, tolerance);
    }
}

TEST_F(FbChangesTest, DepthWordsDecodeToTheConsolesDepth) {
    struct Case {
        std::array<std::uint8_t, width * 4> words; // struct.pack('>H', w) in each element's low half
        std::array<double, width> z;               // the 18-bit depth, over 262,143
    };
    // The top three bits are the exponent and the next eleven the mantissa. 0x3FFC has exponent 1
    // and mantissa 0x7FF: 0x20000 + (0x7FF << 5) = 131072 + 65504 = 196576. 0x1234 has exponent 0
    // and mantissa 0x48D: 1165 << 6 = 74560.
    const Case cases[] = {
        // exponent 7, mantissa 0x7FF is the far plane; 0x0000; 0x2000; 0xE000
        {{0xff, 0xfc, 0, 0, 0x00, 0x00, 0, 0, 0x20, 0x00, 0, 0, 0xe0, 0x00, 0, 0}, {262143, 0, 131072, 260096}},
        // 0x3FFC, 0x1234, and the two depth-delta bits ignored: 0xFFFF, 0x0003
        {{0x3f, 0xfc, 0, 0, 0x12, 0x34, 0, 0, 0xff, 0xff, 0, 0, 0x00, 0x03, 0, 0}, {196576, 74560, 262143, 0}},
    };
    for (const Case& c : cases) {
        // siz 2 is shared with 16-bit colour; fmt 5 is what makes the pass decode depth and leave
        // the colour image alone.
        const Decoded decoded = detect(library_->fbChangesNew, c.words, c.words, 2, 5, 0);
        for (std::uint32_t x = 0; x < width; ++x) {
            EXPECT_NEAR(decoded.depth[x], c.z[x] / 262143.0, tolerance) << x;
            EXPECT_EQ(decoded.changed[x], 1.0f) << x;
            EXPECT_EQ(decoded.color[x * 4], 0.5f) << "colour left alone at " << x;
        }
    }
    const std::array<std::uint8_t, width * 4> far = {0xff, 0xfc, 0, 0, 0xff, 0xfc, 0, 0,
                                                     0xff, 0xfc, 0, 0, 0xff, 0xfc, 0, 0};
    // Compared without tolerance: the far plane must come out as exactly 1.0, not a value just
    // below it.
    EXPECT_EQ(detect(library_->fbChangesNew, far, far, 2, 5, 0).depth[0], 1.0f);
}

TEST_F(FbChangesTest, CompareMarksAndCountsOnlyTheWordsThatDiffer) {
    const std::array<std::uint8_t, width * 4> current = {0xfc, 0x02, 0, 0, 0x07, 0xdf, 0, 0,
                                                         0xff, 0xff, 0, 0, 0x00, 0x01, 0, 0};
    // With equal inputs the start count of 7 must survive. The flags still go from 0.5 to 0, so
    // the pass writes a flag for unchanged pixels too, while their colour stays untouched.
    const Decoded same = detect(library_->fbChangesCompare, current, current, 2, 0, 7);
    EXPECT_EQ(same.count, 7u);
    for (std::uint32_t x = 0; x < width; ++x) {
        EXPECT_EQ(same.changed[x], 0.0f) << x;
        EXPECT_EQ(same.color[x * 4], 0.5f) << "colour left alone at " << x;
    }

    std::array<std::uint8_t, width * 4> next = current;
    // Byte 1 belongs to pixel 0 and byte 13 to pixel 3 (13 / 4 = 3). Each holds the low half of a
    // big-endian word, where the alpha bit sits, so just that bit changes.
    next[1] = 0x03; // pixel 0: 0xFC03, alpha bit set
    next[13] = 0x00; // pixel 3: 0x0000
    const Decoded changed = detect(library_->fbChangesCompare, next, current, 2, 0, 7);
    // The start count 7 plus the two differing words.
    EXPECT_EQ(changed.count, 9u);
    const float expectedChanged[width] = {1, 0, 0, 1};
    for (std::uint32_t x = 0; x < width; ++x) EXPECT_EQ(changed.changed[x], expectedChanged[x]) << x;
    EXPECT_NEAR(changed.color[0], 1.0f, tolerance);
    // Alpha is 0 in the current word and 1 in the new one, so this shows that the new word is
    // decoded. Pixel 3 checks the opposite change below.
    EXPECT_NEAR(changed.color[3], 1.0f, tolerance);
    // Pixel 1 did not change, so its red keeps the fill value.
    EXPECT_EQ(changed.color[1 * 4], 0.5f);
    EXPECT_NEAR(changed.color[3 * 4 + 3], 0.0f, tolerance);
}

} // namespace fb_changes_vulkan_test
} // namespace ferrin_test
