// Render targets on lavapipe with validation (synchronisation checks too) on: clears, the copies
// between colour and depth, decoded guest-memory changes drawn at a resolution scale, downsampling
// against numpy's mean pooling, four-sample resolves by both paths, and the targets' debug names in
// the messages of a deliberately wrong draw.
#include "tests/lumara_shaders/vulkan/compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "ferrin/vulkan/texture.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace ferrin_test {
namespace render_target_vulkan_test {

using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;
using Lumara::RenderTarget;

// Exercises small render targets by recording clears, copies, draws and resolves on one render
// worker's command list, then comparing the bytes read back with values worked out on the CPU. The
// base fixture's helpers record on that same list, so uploads, target work and readbacks run in
// the order they are written. A readback holds nothing until run() has submitted the list.
// colorBytes calls run() itself, so a test records its other readbacks before colorBytes and
// fetches their bytes after it. The last test checks the text of validation messages instead of
// pixels.
std::vector<char> fixture(const std::string& name) {
    std::ifstream in(std::string(ZANTH_DOWNSAMPLE_FIXTURES) + "/" + name, std::ios::binary);
    // A missing file is reported here by name, but the function carries on and returns an empty
    // vector, because gtest's fatal assertions need a void function. Callers therefore check the
    // size before they use the data.
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ferrin::RenderMultisampling samples(std::uint32_t count) {
    ferrin::RenderMultisampling multisampling;
    multisampling.sampleCount = count;
    return multisampling;
}

// Reads the description through the Vulkan class. The static_cast checks nothing, so the texture
// must come from a Vulkan device, and the pointer must be known to be non-null before the call.
const ferrin::RenderTextureDesc& descOf(const std::unique_ptr<ferrin::RenderTexture>& texture) {
    return static_cast<const ferrin::VulkanTexture&>(*texture).desc();
}

class RenderTargetTest : public ComputePassTest {
protected:
    void SetUp() override {
        ComputePassTest::SetUp();
        worker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Targets",
                                                         ferrin::RenderCommandListType::DIRECT);
        // Points the base fixture at the worker's queue, list and fence. The targets record on the
        // worker's list, so an upload or readback recorded on another list would have no fixed
        // order against the draws it feeds or checks.
        record(worker_->commandQueue.get(), worker_->commandList.get(), worker_->commandFence.get());
    }

    void TearDown() override {
        // The worker was made from the base fixture's device, so it has to go before the base
        // class tears down.
        worker_.reset();
        ComputePassTest::TearDown();
    }

    // The target's colour (8-bit channels) after the work recorded so far.
    std::vector<std::uint8_t> colorBytes(RenderTarget& target) {
        const std::uint64_t size = std::uint64_t(target.width) * target.height * 4;
        // Vulkan cannot copy a multisampled image to a buffer, so a four-sample target has to be
        // resolved before it is read here.
        auto readback =
            readBack(target.getTexture(), target.width, target.height, RenderFormat::R8G8B8A8_UNORM, size);
        // Submits everything recorded up to now, including readbacks the test recorded earlier, so
        // their buffers can be read after this call as well.
        run();
        return bufferBytes(*readback, size);
    }

    std::unique_ptr<Lumara::RenderWorker> worker_;
};

TEST_F(RenderTargetTest, ClearsFillColourWithOpaqueBlackAndDepthWithOne) {
    RenderTarget color(0x80100000u, RenderTarget::Color, samples(1), false);
    RenderTarget depth(0x80200000u, RenderTarget::Depth, samples(1), false);
    color.resize(worker_.get(), 4, 2);
    depth.resize(worker_.get(), 4, 2);
    color.clearColor(worker_.get());
    depth.clearDepth(worker_.get());
    EXPECT_EQ(color.dirty, 1u);
    // Recorded ahead of colorBytes so that its run() executes this copy too. The 4 × 2 pixels at
    // four bytes each give the 32 bytes unpacked below.
    auto depthBack = readBack(depth.texture.get(), 4, 2, RenderFormat::D32_FLOAT, 4 * 2 * 4);
    const std::vector<std::uint8_t> colors = colorBytes(color);
    // Every fourth byte is alpha and must be 255; the three before it are the black colour.
    for (std::size_t i = 0; i < colors.size(); ++i) EXPECT_EQ(colors[i], i % 4 == 3 ? 255 : 0) << i;
    std::vector<float> depths(8);
    std::memcpy(depths.data(), bufferBytes(*depthBack, 32).data(), 32);
    for (float d : depths) EXPECT_EQ(d, 1.0f);
    EXPECT_TRUE(newValidationErrors().empty());
}

// Sends four known colours into a depth target and on into a second colour target. The
// intermediate depths are checked too, as two conversions that were wrong in matching ways would
// still return the original colours.
TEST_F(RenderTargetTest, ADepthPatternGoesToColourAndBackUnchanged) {
    // The depth words 0xFFFC, 0x0000, 0x2000, 0x3FFC as 5-5-5-1 colours, each channel widened.
    const std::uint8_t pattern[4 * 4] = {255, 255, 247, 0, 0, 0, 0, 0, 33, 0, 0, 0, 57, 255, 247, 0};
    RenderTarget source(1, RenderTarget::Color, samples(1), false);
    RenderTarget depth(2, RenderTarget::Depth, samples(1), false);
    RenderTarget back(3, RenderTarget::Color, samples(1), false);
    for (RenderTarget* target : {&source, &depth, &back}) target->resize(worker_.get(), 4, 1);
    upload(source.texture.get(), 4, 1, RenderFormat::R8G8B8A8_UNORM, pattern, sizeof(pattern));
    // Puts 1.0 in all four pixels first, so the three smaller depths expected below can only come
    // from the copy.
    depth.clearDepth(worker_.get());
    depth.copyFromTarget(worker_.get(), &source, 0, 0, 4, 1, *library_);
    back.copyFromTarget(worker_.get(), &depth, 0, 0, 4, 1, *library_);
    auto depthBack = readBack(depth.texture.get(), 4, 1, RenderFormat::D32_FLOAT, 16);
    const std::vector<std::uint8_t> colors = colorBytes(back);
    for (std::size_t i = 0; i < sizeof(pattern); ++i) {
        EXPECT_EQ(colors[i], pattern[i]) << "pixel " << i / 4 << " channel " << i % 4;
    }
    float depths[4];
    std::memcpy(depths, bufferBytes(*depthBack, 16).data(), 16);
    // The depth word's top three bits choose a range and the next eleven are a mantissa. 0x2000 is
    // range 1 with mantissa 0, which starts at 131072. 0x3FFC is range 1 with mantissa 2047 in
    // steps of 32, so 131072 + 65504 = 196576.
    const double expectedZ[4] = {262143, 0, 131072, 196576};
    // One step of the 18-bit depth is about 3.8e-6 after the division, so this tolerance rejects a
    // result that is off by a single step.
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(depths[x], expectedZ[x] / 262143.0, 1e-6) << x;
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(RenderTargetTest, ChangesAreDrawnAtTheSmallerScaleCentredInTheWiderTarget) {
    constexpr std::uint32_t imageWidth = 320;
    constexpr std::uint32_t rows = 10;
    constexpr std::uint32_t rowStart = 100;
    std::vector<std::uint8_t> values(imageWidth * rows * 4);
    std::vector<std::uint8_t> changed(imageWidth * rows);
    for (std::uint32_t i = 0; i < imageWidth * rows; ++i) {
        // The cast wraps at 256, so column 300 stores 44. Together with the row number in green,
        // this still shows up a shift by a few pixels.
        values[i * 4 + 0] = static_cast<std::uint8_t>(i % imageWidth);
        values[i * 4 + 1] = static_cast<std::uint8_t>(i / imageWidth * 20);
        // With blue at 200, a drawn pixel cannot be mistaken for the black of the clear.
        values[i * 4 + 2] = 200;
        values[i * 4 + 3] = 255;
        changed[i] = (i % 7 == 3) ? 0 : 255; // every seventh pixel unchanged
    }
    auto valueTexture =
        uploadedTexture(imageWidth, rows, RenderFormat::R8G8B8A8_UNORM, values.data(), values.size());
    auto changedTexture =
        uploadedTexture(imageWidth, rows, RenderFormat::R8_UNORM, changed.data(), changed.size());
    Lumara::FbChangesDrawDescriptorSet readSet(device_.get());
    readSet.get()->setTexture(readSet.gColor, valueTexture.get(), RenderTextureLayout::SHADER_READ, nullptr);
    // The colour texture goes into the depth slot too, so that slot also has a texture bound.
    readSet.get()->setTexture(readSet.gDepth, valueTexture.get(), RenderTextureLayout::SHADER_READ, nullptr);
    readSet.get()->setTexture(readSet.gBoolean, changedTexture.get(), RenderTextureLayout::SHADER_READ,
                              nullptr);

    // Scale (3, 2): 640 × 20 pixels from (160, 200) in a target of 960 × 220.
    RenderTarget target(0x80300000u, RenderTarget::Color, samples(1), false);
    // The smaller factor, 2, applies to both axes. The image becomes 320 × 2 = 640 wide and starts
    // at (960 - 640) / 2 = 160; its rows start at 100 × 2 = 200 and end at 110 × 2 = 220, the
    // bottom of the target.
    target.resolutionScale = {3.0f, 2.0f, 0.0f, 0.0f};
    target.resize(worker_.get(), 960, 220);
    target.clearColor(worker_.get());
    target.copyFromRAMTexture(worker_.get(), {valueTexture.get(), changedTexture.get(), &readSet}, imageWidth,
                              rows, rowStart, *library_);
    const std::vector<std::uint8_t> pixels = colorBytes(target);
    std::uint32_t drawn = 0;
    // The scan takes in ten pixels above the image and ten on either side, so a draw that spills
    // over or lands off centre is caught.
    for (std::uint32_t y = 190; y < 220; ++y) {
        for (std::uint32_t x = 150; x < 810; ++x) {
            const std::uint8_t* p = &pixels[(y * 960 + x) * 4];
            const bool inside = x >= 160 && x < 800 && y >= 200;
            // Undoes the doubling: target pixel (163, 203) comes from column 1 of row 1, which is
            // index 321. Outside the image the index is a harmless 0, since the test below checks
            // inside first.
            const std::uint32_t source = inside ? (y - 200) / 2 * imageWidth + (x - 160) / 2 : 0;
            if (inside && changed[source] != 0) {
                ASSERT_EQ(p[0], values[source * 4]) << x << "," << y;
                ASSERT_EQ(p[1], values[source * 4 + 1]) << x << "," << y;
                ASSERT_EQ(p[2], 200) << x << "," << y;
                ++drawn;
            } else {
                // Pixels outside the image and pixels marked unchanged must both keep the clear's
                // opaque black.
                ASSERT_EQ(p[0] | p[1] | p[2], 0) << x << "," << y;
                ASSERT_EQ(p[3], 255) << x << "," << y;
            }
        }
    }
    // Every changed pixel of the image covers 2 × 2 target pixels.
    EXPECT_EQ(drawn, 4 * static_cast<std::uint32_t>(std::count(changed.begin(), changed.end(), 255)));
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(RenderTargetTest, DownsamplingByThreeIsNumpysMeanPooling) {
    const std::vector<char> source = fixture("source.rgba8");
    const std::vector<char> pooledBytes = fixture("pooled_3.f32");
    // These sizes must hold before going on: the upload and the comparison with the source below
    // both rely on the full 640 × 480 image being there.
    ASSERT_EQ(source.size(), 640u * 480 * 4);
    // 640 / 3 rounds down to 213, so the last source column belongs to no block, while 480 / 3 is
    // exactly 160. Each texel has four channels of four-byte floats.
    ASSERT_EQ(pooledBytes.size(), 213u * 160 * 4 * 4);
    std::vector<float> pooled(pooledBytes.size() / 4);
    std::memcpy(pooled.data(), pooledBytes.data(), pooledBytes.size());

    RenderTarget target(0x80400000u, RenderTarget::Color, samples(1), false);
    target.resize(worker_.get(), 640, 480);
    upload(target.texture.get(), 640, 480, RenderFormat::R8G8B8A8_UNORM, source.data(), source.size());
    target.downsampleMultiplier = 3;
    target.downsample(worker_.get(), *library_);
    // Fatal, because the next lines dereference the texture.
    ASSERT_NE(target.downsampledTexture, nullptr);
    EXPECT_EQ(descOf(target.downsampledTexture).width, 213u);
    EXPECT_EQ(descOf(target.downsampledTexture).height, 160u);
    EXPECT_EQ(target.downsampledMultiplier, 3u);
    auto readback =
        readBack(target.downsampledTexture.get(), 213, 160, RenderFormat::R8G8B8A8_UNORM, 213 * 160 * 4);
    const std::vector<std::uint8_t> sourceBack = colorBytes(target);
    // Downsampling must leave its source as it was. The cast is needed because char may be signed,
    // in which case a byte of 200 would compare as -56.
    EXPECT_TRUE(std::equal(sourceBack.begin(), sourceBack.end(), source.begin(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    const std::vector<std::uint8_t> filtered = bufferBytes(*readback, 213 * 160 * 4);
    std::uint32_t mismatches = 0;
    for (std::size_t i = 0; i < filtered.size(); ++i) {
        // UNORM storage rounds to nearest; the mean may lie on a rounding edge.
        if (std::abs(filtered[i] - pooled[i] * 255.0f) > 0.5f + 1e-3f && ++mismatches <= 5) {
            ADD_FAILURE() << "texel " << i / 4 % 213 << "," << i / 4 / 213 << " channel " << i % 4 << ": "
                          << int(filtered[i]) << " against " << pooled[i] * 255.0f;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_TRUE(newValidationErrors().empty());
}

// Draws the same image into a four-sample target twice, once with a library set up for the
// hardware resolve and once for the copy draw, and expects identical pixels from both.
TEST_F(RenderTargetTest, FourSamplesResolveByHardwareAndByTheCopyDraw) {
    const std::uint8_t pattern[4 * 2 * 4] = {10,  20,  30,  255, 40,  50,  60,  255, 70,  80,  90,
                                             255, 100, 110, 120, 255, 130, 140, 150, 255, 160, 170,
                                             180, 255, 190, 200, 210, 255, 220, 230, 240, 255};
    // Marks all eight pixels as changed, so the whole image is drawn.
    const std::uint8_t all[4 * 2] = {255, 255, 255, 255, 255, 255, 255, 255};
    auto valueTexture = uploadedTexture(4, 2, RenderFormat::R8G8B8A8_UNORM, pattern, sizeof(pattern));
    auto changedTexture = uploadedTexture(4, 2, RenderFormat::R8_UNORM, all, sizeof(all));
    Lumara::FbChangesDrawDescriptorSet readSet(device_.get());
    readSet.get()->setTexture(readSet.gColor, valueTexture.get(), RenderTextureLayout::SHADER_READ, nullptr);
    readSet.get()->setTexture(readSet.gDepth, valueTexture.get(), RenderTextureLayout::SHADER_READ, nullptr);
    readSet.get()->setTexture(readSet.gBoolean, changedTexture.get(), RenderTextureLayout::SHADER_READ,
                              nullptr);
    // lavapipe has no custom sample positions: four samples at the standard ones stand in.
    Lumara::Multisampling four;
    four.sampleCount = 4;
    for (bool hardware : {true, false}) {
        SCOPED_TRACE(hardware ? "hardware resolve" : "copy draw");
        Lumara::ShaderLibrary library(false, hardware);
        library.setupCommonShaders(*interface_, *device_);
        library.setupMultisamplingShaders(*interface_, *device_, four);
        RenderTarget multisampled(5, RenderTarget::Color, four.toRender(), false);
        RenderTarget single(6, RenderTarget::Color, samples(1), false);
        multisampled.resize(worker_.get(), 4, 2);
        // Larger than the source on purpose: the pixels beyond 4 × 2 show whether the resolve
        // stays within the source's area.
        single.resize(worker_.get(), 8, 8);
        multisampled.resolutionScale = {1.0f, 1.0f, 0.0f, 0.0f};
        // Values picked to be recognisable, so the checks after resolveFrom can tell that they
        // were carried over to the other target.
        multisampled.downsampleMultiplier = 2;
        multisampled.misalignment = 1;
        multisampled.clearColor(worker_.get());
        multisampled.copyFromRAMTexture(worker_.get(), {valueTexture.get(), changedTexture.get(), &readSet},
                                        4, 2, 0, library);
        multisampled.resolve(worker_.get(), library);
        EXPECT_EQ(multisampled.dirty, 0u);
        // Cleared before the resolve, so the part the source does not cover has a known colour,
        // opaque black.
        single.clearColor(worker_.get());
        single.resolveFrom(worker_.get(), &multisampled, library);
        EXPECT_EQ(single.downsampleMultiplier, 2u);
        EXPECT_EQ(single.misalignment, 1u);
        // This runs the recorded work inside the loop, while the library and both targets it uses
        // are still alive.
        const std::vector<std::uint8_t> resolved = colorBytes(multisampled);
        // At scale 1 the four samples of a pixel all take the same colour, so their average must
        // be the pattern byte exactly.
        EXPECT_TRUE(std::equal(resolved.begin(), resolved.end(), std::begin(pattern)));
        const std::vector<std::uint8_t> copied = colorBytes(single);
        for (std::uint32_t y = 0; y < 8; ++y) {
            for (std::uint32_t x = 0; x < 8; ++x) {
                for (std::uint32_t c = 0; c < 4; ++c) {
                    const std::uint8_t expected =
                        x < 4 && y < 2 ? pattern[(y * 4 + x) * 4 + c] : (c == 3 ? 255 : 0);
                    ASSERT_EQ(copied[(y * 8 + x) * 4 + c], expected) << x << "," << y << " channel " << c;
                }
            }
        }
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(RenderTargetTest, ADrawThatReadsATargetInTheWrongLayoutNamesTheTarget) {
    // The number appears in decimal in the debug name searched for below. The written target has a
    // different one, so a message that names that target alone does not pass.
    RenderTarget read(4660, RenderTarget::Color, samples(4), false);
    RenderTarget written(4661, RenderTarget::Color, samples(1), false);
    read.resize(worker_.get(), 4, 4);
    written.resize(worker_.get(), 4, 4);
    read.clearColor(worker_.get());
    written.clearColor(worker_.get());
    // The set says the multisampled texture will be read in the shader-read layout, but no barrier
    // moves it there.
    Lumara::TextureCopyDescriptorSet set(device_.get());
    set.get()->setTexture(set.gInput, read.texture.get(), RenderTextureLayout::SHADER_READ, nullptr);
    Lumara::Multisampling four;
    four.sampleCount = 4;
    Lumara::ShaderLibrary library(false, false);
    library.setupCommonShaders(*interface_, *device_);
    library.setupMultisamplingShaders(*interface_, *device_, four);
    // Records the draw directly with the hand-made set, leaving the texture in the layout its
    // clear needed.
    written.recordCopyDraw(worker_.get(), set.get(), 0, 0, 4, 4, library);
    run();
    const std::vector<std::string> errors = takeValidationErrors();
    // Fatal, because the failure message below reads the first error.
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
        return line.find("Render Target Color #4660") != std::string::npos;
    })) << errors.front();
}

} // namespace render_target_vulkan_test
} // namespace ferrin_test
