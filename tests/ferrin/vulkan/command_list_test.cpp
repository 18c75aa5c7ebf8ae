// Command lists on lavapipe, checked by what reaches memory: a clear and a triangle against the pixels
// a reference rasteriser covers, derived pipelines' depth and blending set at binding, render passes
// that open lazily, a block-compressed upload whose rows round up to whole blocks, a multisample
// resolve, a depth-stencil target, timestamps, and recording that allocates nothing once its arrays
// have grown.
#include "allocation_counter.h"
#include "test_objects.h"
#include "vulkan_harness.h"

#include "ferrin/render_command_list.h"
#include "ferrin/render_command_queue.h"
#include "ferrin/render_framebuffer.h"
#include "ferrin/render_query_pool.h"
#include "ferrin/render_sync.h"
#include "ferrin/vulkan/command_list.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/framebuffer.h"
#include "ferrin/vulkan/graphics_pipeline.h"

#include <array>
#include <cstring>

namespace ferrin_test {
namespace command_list_test {

namespace RenderBarrierStage = ferrin::RenderBarrierStage;
using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;

// Doubles hold small whole corners and pixel centres such as 8.5 exactly, so covers can compare an
// edge value with zero without a tolerance.
struct Point {
    double x;
    double y;
};

// The pixels whose centres a triangle covers, by the top-left rule: a centre on an edge counts only
// for a top edge (horizontal, interior below) or a left edge (interior to its right). Framebuffer
// coordinates, y down.
bool covers(const std::array<Point, 3>& corners, double x, double y) {
    // The corners are copied because the next step may reorder them, while the caller's order also
    // feeds the vertex buffer.
    std::array<Point, 3> v = corners;
    // The sign tells on which side of the line a-b the point p lies; with y down it is positive to
    // the right of the direction of travel. For (8,8), (56,8) and (8,56) it is 48 * 48 - 0 * 0 =
    // 2304.
    const auto cross = [](Point a, Point b, Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    // Swapping two corners turns a negative winding into a positive one, so that either vertex
    // order works and the interior has a positive value at all three edges.
    if (cross(v[0], v[1], v[2]) < 0) std::swap(v[1], v[2]);
    for (int i = 0; i < 3; ++i) {
        const Point a = v[i];
        const Point b = v[(i + 1) % 3];
        const double side = cross(a, b, {x, y});
        // With the winding fixed and y down, an edge with the interior below it runs left to
        // right, as (8,8) to (56,8) does.
        const bool topEdge = a.y == b.y && b.x > a.x;
        // An edge with the interior to its right runs upwards, so y falls from a to b, as from
        // (8,56) to (8,8). The slanted edge (56,8) to (8,56) runs downwards and is neither kind,
        // so centres exactly on it are left out.
        const bool leftEdge = b.y < a.y;
        // One failed edge is enough to reject the point; only a centre that passes all three is
        // covered.
        if (side < 0 || (side == 0 && !topEdge && !leftEdge)) return false;
    }
    return true;
}

// Fixture that keeps one command list open for recording from SetUp on. A test records straight
// into list_, calls run() to have the work done, and can then read its buffers or record again
// without calling begin itself.
class CommandListTest : public VulkanTest {
protected:
    void SetUp() override {
        // The base class goes first because the lines below create their objects from device_.
        VulkanTest::SetUp();
        queue_ = device_->createCommandQueue(ferrin::RenderCommandListType::DIRECT);
        list_ = queue_->createCommandList();
        // A failed assertion returns from SetUp here, before begin() would go through a null
        // pointer.
        ASSERT_NE(list_, nullptr);
        fence_ = device_->createCommandFence();
        list_->begin();
    }

    void TearDown() override {
        // The objects are released in the reverse of their creation, the list before the queue
        // that made it, and all of them before the base class tears down what they were created
        // from.
        fence_.reset();
        list_.reset();
        queue_.reset();
        VulkanTest::TearDown();
    }

    // Ends the list, submits it and waits for it; the list is begun again.
    void run() {
        // A Vulkan command buffer must be ended before it is submitted, which also closes the
        // recording a test has made so far.
        list_->end();
        const ferrin::RenderCommandList* lists[] = {list_.get()};
        queue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence_.get());
        // The wait has two uses: a command buffer must not be begun again while the device still
        // executes it, and the caller may read a readback buffer or destroy its resources as soon
        // as run() returns.
        queue_->waitForCommandFence(fence_.get());
        list_->begin();
    }

    // Records a copy of level 0 of a texture into a new readback buffer of rows `rowWidth` texels wide.
    std::unique_ptr<ferrin::RenderBuffer> readBack(ferrin::RenderTexture* texture, std::uint32_t width,
                                                   std::uint32_t height, std::uint64_t size, RenderFormat format) {
        // This only records the copy. The returned buffer has no pixels until run() has finished,
        // and the caller has to keep it alive until then.
        auto readback = readbackBuffer(*device_, size);
        const ferrin::RenderTextureBarrier source{texture, RenderTextureLayout::COPY_SOURCE};
        const ferrin::RenderBufferBarrier destination{readback.get(), ferrin::RenderBufferAccess::WRITE};
        // The barrier closes a render pass that is still open, since Vulkan allows no image copy
        // inside one, and moves the texture to the copy layout. The texture stays in COPY_SOURCE
        // afterwards.
        list_->barriers(RenderBarrierStage::COPY, &destination, 1, &source, 1);
        // The format describes the buffer's side and may differ from the texture's: the
        // depth-stencil test passes D32_FLOAT to get four bytes per texel.
        list_->copyTextureRegion(footprint(readback.get(), width, height, format), subresource(texture), 0, 0, 0,
                                 nullptr);
        list_->barriers(RenderBarrierStage::COPY, &destination, 1, nullptr, 0);
        return readback;
    }

    static ferrin::RenderTextureCopyLocation subresource(const ferrin::RenderTexture* texture) {
        ferrin::RenderTextureCopyLocation location;
        location.texture = texture;
        location.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
        return location;
    }

    // Describes tightly packed image data from the start of the buffer: one slice deep, with the
    // row width equal to the image width. A 64 texel wide RGBA8 image therefore has rows of 256
    // bytes, which is what the pixel loops index by.
    static ferrin::RenderTextureCopyLocation footprint(const ferrin::RenderBuffer* buffer, std::uint32_t width,
                                                       std::uint32_t height, RenderFormat format) {
        ferrin::RenderTextureCopyLocation location;
        location.buffer = buffer;
        location.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
        location.placedFootprint = {format, width, height, 1, width, 0};
        return location;
    }

    // Records a single layout change. As a barrier it also ends an open render pass, so a later
    // clear or draw has to open another.
    void toLayout(ferrin::RenderTexture* texture, RenderTextureLayout layout, std::uint32_t stages) {
        const ferrin::RenderTextureBarrier barrier{texture, layout};
        list_->barriers(stages, nullptr, 0, &barrier, 1);
    }

    std::unique_ptr<ferrin::RenderCommandQueue> queue_;
    std::unique_ptr<ferrin::RenderCommandList> list_;
    // One fence serves each submission in turn, which works because run() waits for it before the
    // list can be submitted again.
    std::unique_ptr<ferrin::RenderCommandFence> fence_;
};

// Draws the same triangle in two render passes over a blue clear and compares all 64 x 64 pixels
// with covers(). In between, activeRenderPass() shows at which calls a pass opens and closes.
TEST_F(CommandListTest, AClearAndATriangleCoverThePixelsOfTheTopLeftRule) {
    constexpr std::uint32_t size = 64;
    ColorTarget target = colorTarget(*device_, size, size, RenderFormat::R8G8B8A8_UNORM);
    SolidColorSetup setup(*device_, RenderFormat::R8G8B8A8_UNORM);
    auto pipeline = setup.create();
    // Corners on whole pixels: the long edge runs through 48 pixel centres, which the rule leaves out.
    const std::array<Point, 3> corners = {{{8, 8}, {56, 8}, {8, 56}}};
    float vertices[6];
    for (int i = 0; i < 3; ++i) {
        // Maps pixels to clip space for a 64 pixel viewport: 8 becomes 8 / 32 - 1 = -0.75 and 56
        // becomes 0.75, both exact in a float, so the corners land back on whole pixels. The y
        // value is not negated, as -1 is the top row here too.
        vertices[2 * i] = static_cast<float>(corners[i].x / 32 - 1);
        vertices[2 * i + 1] = static_cast<float>(corners[i].y / 32 - 1);
    }
    auto vertexBuffer = filledBuffer(*device_, vertices, sizeof(vertices), ferrin::RenderBufferFlag::VERTEX);
    const auto& commandList = static_cast<const ferrin::VulkanCommandList&>(*list_);
    const VkRenderPass renderPass = static_cast<ferrin::VulkanFramebuffer&>(*target.framebuffer).renderPass();

    toLayout(target.texture.get(), RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
    list_->setFramebuffer(target.framebuffer.get());
    EXPECT_EQ(commandList.activeRenderPass(), VkRenderPass(VK_NULL_HANDLE)) << "opened before any draw";
    list_->clearColor(0, {0.0f, 0.0f, 1.0f, 1.0f}, nullptr, 0);
    EXPECT_EQ(commandList.activeRenderPass(), renderPass);
    const ferrin::RenderViewport viewport{0, 0, size, size, 0, 1};
    const ferrin::RenderRect scissor{0, 0, size, size};
    list_->setViewports(&viewport, 1);
    list_->setScissors(&scissor, 1);
    list_->setPipeline(pipeline.get());
    // Vulkan records push constants against a pipeline layout, so the layout has to be set before
    // the constants.
    list_->setGraphicsPipelineLayout(setup.layout.get());
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    list_->setGraphicsPushConstants(0, red, 0, 0);
    const ferrin::RenderVertexBufferView view{{vertexBuffer.get(), 0}, sizeof(vertices)};
    list_->setVertexBuffers(0, &view, 1, nullptr);
    list_->drawInstanced(3, 1, 0, 0);
    EXPECT_EQ(commandList.activeRenderPass(), renderPass);
    // A barrier ends the pass; the next draw opens a new one that keeps what the first drew.
    toLayout(target.texture.get(), RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
    EXPECT_EQ(commandList.activeRenderPass(), VkRenderPass(VK_NULL_HANDLE));
    // No state is set again: the viewport, scissor, pipeline, constants and vertex buffer from
    // before the barrier must still hold. The blue pixels outside the triangle show that the new
    // pass loaded the old contents and did not clear them.
    list_->drawInstanced(3, 1, 0, 0);
    EXPECT_EQ(commandList.activeRenderPass(), renderPass);
    // The barrier in readBack closes the second pass, which the next line checks.
    auto readback = readBack(target.texture.get(), size, size, size * size * 4, RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(commandList.activeRenderPass(), VkRenderPass(VK_NULL_HANDLE));
    run();

    const std::vector<std::uint8_t> pixels = bufferBytes(*readback, size * size * 4);
    int covered = 0;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            // Pixel x spans x to x + 1, so the sample point to test is half a pixel in from its
            // corner.
            const bool inside = covers(corners, x + 0.5, y + 0.5);
            covered += inside;
            const std::uint8_t* pixel = &pixels[(y * size + x) * 4];
            const std::array<std::uint8_t, 4> expected =
                inside ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 255, 255};
            // The assertion ends the test at the first wrong pixel, where an expectation could
            // report thousands.
            ASSERT_EQ(std::memcmp(pixel, expected.data(), 4), 0) << "pixel " << x << "," << y;
        }
    }
    // Checks the reference itself. Row 8 covers x from 8 to 54, which is 47 pixels, and each row
    // below has one fewer, down to a single pixel in row 54: 47 + 46 + ... + 1 = 1128.
    EXPECT_EQ(covered, 48 * 47 / 2) << "x >= 8, y >= 8, x + y <= 62";
}

// Compares pipeline handles to see which derivatives reuse the base's program, then draws with
// them in turn to see that each brings its own depth and blend state although the handle is the
// same.
TEST_F(CommandListTest, DerivedPipelinesShareTheBasesProgramAndBindTheirOwnDepthAndBlending) {
    ASSERT_TRUE(static_cast<ferrin::VulkanDevice&>(*device_).dynamicDepthAndBlend()) << "lavapipe sets both";
    constexpr std::uint32_t size = 8;
    ColorDepthTarget target = colorDepthTarget(*device_, size, size, RenderFormat::R8G8B8A8_UNORM);
    SolidColorSetup setup(*device_, RenderFormat::R8G8B8A8_UNORM);
    // The format must match the depth attachment of the target, because a pipeline can only be
    // used in a compatible render pass.
    setup.desc.depthTargetFormat = RenderFormat::D32_FLOAT;
    setup.desc.allowDerivatives = true;
    auto base = setup.create();

    // The derivatives differ from the base only in depth and blending, but for the last two.
    ferrin::RenderGraphicsPipelineDesc depthDesc = setup.desc;
    depthDesc.allowDerivatives = false;
    // The base is named by pointer and is needed while the derivative is created; it is released
    // further down, before anything is drawn.
    depthDesc.basePipeline = base.get();
    depthDesc.depthEnabled = true;
    depthDesc.depthFunction = ferrin::RenderComparisonFunction::GREATER;
    ferrin::RenderGraphicsPipelineDesc addDesc = depthDesc;
    // Depth is switched off again because this description starts as a copy of depthDesc; with
    // GREATER left on, the green draw at depth 0 would fail against the cleared 0.5.
    addDesc.depthEnabled = false;
    addDesc.renderTargetBlend[0].blendEnabled = 1;
    // A destination factor of ONE keeps what is already there: red (1,0,0) plus green (0,1,0)
    // gives yellow (1,1,0).
    addDesc.renderTargetBlend[0].dstBlend = ferrin::RenderBlend::ONE;
    ferrin::RenderGraphicsPipelineDesc culledDesc = addDesc;
    culledDesc.cullMode = ferrin::RenderCullMode::BACK;
    ferrin::RenderGraphicsPipelineDesc notABaseDesc = setup.desc;
    // The same description as the base, but without permission to derive from it. A pipeline that
    // names this one as its base has to be compiled by itself, even though it differs only in
    // blending.
    notABaseDesc.allowDerivatives = false;
    auto notABase = device_->createGraphicsPipeline(notABaseDesc);
    ferrin::RenderGraphicsPipelineDesc ofNotABaseDesc = addDesc;
    ofNotABaseDesc.basePipeline = notABase.get();
    auto rejectsByDepth = device_->createGraphicsPipeline(depthDesc);
    auto adds = device_->createGraphicsPipeline(addDesc);
    auto culled = device_->createGraphicsPipeline(culledDesc);
    auto ofNotABase = device_->createGraphicsPipeline(ofNotABaseDesc);
    const auto handle = [](const std::unique_ptr<ferrin::RenderPipeline>& pipeline) {
        const auto& vulkanPipeline = static_cast<const ferrin::VulkanGraphicsPipeline&>(*pipeline);
        // This is an expectation because a fatal assertion can only be used in a function
        // returning void, and the lambda returns the handle.
        EXPECT_TRUE(vulkanPipeline.isValid());
        return vulkanPipeline.vk();
    };
    EXPECT_EQ(handle(rejectsByDepth), handle(base));
    EXPECT_EQ(handle(adds), handle(base));
    EXPECT_NE(handle(culled), handle(base)) << "culling is not set at binding";
    EXPECT_NE(handle(ofNotABase), handle(notABase));
    // The program outlives the base while a derivative holds it.
    base.reset();

    // One oversized triangle covers the whole target: its slanted edge x + y = 2 only touches the
    // corner (1,1) of clip space, so all the pixel centres lie inside. Its vertices have depth 0.
    const float fullScreen[6] = {-1, -1, 3, -1, -1, 3};
    auto vertices = filledBuffer(*device_, fullScreen, sizeof(fullScreen), ferrin::RenderBufferFlag::VERTEX);
    toLayout(target.texture.get(), RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
    toLayout(target.depth.get(), RenderTextureLayout::DEPTH_WRITE, RenderBarrierStage::GRAPHICS);
    list_->setFramebuffer(target.framebuffer.get());
    list_->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, 0);
    // Only depth is cleared, since D32_FLOAT has no stencil. The value 0.5 is what makes GREATER
    // reject a triangle at depth 0.
    list_->clearDepth(true, false, 0.5f, 0, nullptr, 0);
    const ferrin::RenderViewport viewport{0, 0, size, size, 0, 1};
    const ferrin::RenderRect scissor{0, 0, size, size};
    list_->setViewports(&viewport, 1);
    list_->setScissors(&scissor, 1);
    list_->setGraphicsPipelineLayout(setup.layout.get());
    const ferrin::RenderVertexBufferView view{{vertices.get(), 0}, sizeof(fullScreen)};
    list_->setVertexBuffers(0, &view, 1, nullptr);
    // Binds the pipeline before each draw, so that switching between pipelines with equal handles
    // is exercised too. The layout, viewport and vertex buffer are set once and carry over.
    const auto draw = [&](const ferrin::RenderPipeline* pipeline, const float (&colour)[4]) {
        list_->setPipeline(pipeline);
        list_->setGraphicsPushConstants(0, colour, 0, 0);
        list_->drawInstanced(3, 1, 0, 0);
    };
    // Red everywhere, green added on top (yellow); the depth test (0 > 0.5) keeps blue away; then a
    // pipeline compiled alone writes white over the left half without blending: binding it drops the
    // derivatives' states.
    draw(notABase.get(), {1, 0, 0, 1});
    draw(adds.get(), {0, 1, 0, 1});
    draw(rejectsByDepth.get(), {0, 0, 1, 1});
    const ferrin::RenderRect leftHalf{0, 0, size / 2, size};
    list_->setScissors(&leftHalf, 1);
    // The pipeline bound just before tests for GREATER. Had that state stayed in force, white at
    // depth 0 would fail against 0.5 and the left half would remain yellow.
    draw(notABase.get(), {1, 1, 1, 0.5f});
    auto readback = readBack(target.texture.get(), size, size, size * size * 4, RenderFormat::R8G8B8A8_UNORM);
    run();

    const std::vector<std::uint8_t> pixels = bufferBytes(*readback, size * size * 4);
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const std::uint8_t* pixel = &pixels[(y * size + x) * 4];
            // The alpha of 0.5 is stored as 128, from 0.5 * 255 = 127.5 rounded up. The right half
            // lies outside the last scissor and keeps the yellow of the first two draws.
            const std::array<std::uint8_t, 4> expected = x < size / 2 ? std::array<std::uint8_t, 4>{255, 255, 255, 128}
                                                                       : std::array<std::uint8_t, 4>{255, 255, 0, 255};
            ASSERT_EQ(std::memcmp(pixel, expected.data(), 4), 0) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(CommandListTest, ClearRectanglesLimitTheClear) {
    ColorTarget target = colorTarget(*device_, 8, 8, RenderFormat::R8G8B8A8_UNORM);
    toLayout(target.texture.get(), RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
    list_->setFramebuffer(target.framebuffer.get());
    list_->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, 0);
    // The right and bottom sides are exclusive: the first rectangle covers columns 0 and 1 in
    // full, the second the four pixels with x and y of 6 or 7. The other pixels must keep the
    // black of the full clear before.
    const ferrin::RenderRect rects[] = {{0, 0, 2, 8}, {6, 6, 8, 8}};
    list_->clearColor(0, {1.0f, 1.0f, 1.0f, 1.0f}, rects, 2);
    auto readback = readBack(target.texture.get(), 8, 8, 8 * 8 * 4, RenderFormat::R8G8B8A8_UNORM);
    run();
    const std::vector<std::uint8_t> pixels = bufferBytes(*readback, 8 * 8 * 4);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool white = x < 2 || (x >= 6 && y >= 6);
            // Reading the red byte is enough, as it is 255 in white and 0 in black; alpha is the
            // same in both.
            EXPECT_EQ(pixels[(y * 8 + x) * 4], white ? 255 : 0) << x << "," << y;
        }
    }
}

// Uses no fixture, because footprintTexels is plain arithmetic and needs no device.
TEST(FootprintRows, BlockCompressedRowsRoundUpToWholeBlocks) {
    struct Case {
        std::uint32_t texels;
        RenderFormat format;
        std::uint32_t expected;
    };
    // Blocks are four texels wide: 10 texels need three blocks and give 12, 12 is already whole, 1
    // fills up to 4 and 0 stays 0. A format without blocks keeps its 10.
    for (const Case& c : {Case{10, RenderFormat::BC7_UNORM, 12}, Case{12, RenderFormat::BC1_UNORM, 12},
                          Case{1, RenderFormat::BC4_UNORM, 4}, Case{10, RenderFormat::R8G8B8A8_UNORM, 10},
                          Case{0, RenderFormat::BC7_UNORM, 0}}) {
        EXPECT_EQ(ferrin::footprintTexels(c.texels, c.format), c.expected) << c.texels;
    }
}

TEST_F(CommandListTest, ABlockCompressedTextureTenTexelsWideGoesUpAndComesBack) {
    // 10 x 10 texels are 3 x 3 blocks of 16 bytes; the footprint's rows of 10 texels are read as 12.
    std::array<std::uint8_t, 9 * 16> blocks;
    // Multiplying by an odd number keeps all 144 bytes different after the cut to eight bits, so a
    // block or row that lands in the wrong place cannot go unnoticed.
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint8_t>(i * 7 + 1);
    auto upload = filledBuffer(*device_, blocks.data(), blocks.size(), ferrin::RenderBufferFlag::NONE);
    auto texture =
        device_->createTexture(textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, 10, 10, RenderFormat::BC7_UNORM));
    toLayout(texture.get(), RenderTextureLayout::COPY_DEST, RenderBarrierStage::COPY);
    // Vulkan wants the row length of a compressed copy to be a multiple of the block width, so a
    // plain 10 would be a validation error. Rounded to 12, a row is 3 blocks or 48 bytes, and
    // three rows fill the 144 byte buffer.
    list_->copyTextureRegion(subresource(texture.get()), footprint(upload.get(), 10, 10, RenderFormat::BC7_UNORM), 0,
                             0, 0, nullptr);
    auto readback = readBack(texture.get(), 10, 10, blocks.size(), RenderFormat::BC7_UNORM);
    run();
    const std::vector<std::uint8_t> back = bufferBytes(*readback, blocks.size());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), blocks.begin()));
}

TEST_F(CommandListTest, AWholeTextureCopyTakesEveryLevelAtItsOwnSize) {
    // 8 x 4 down to 1 x 1: a region past a level's size is a validation error.
    ferrin::RenderTextureDesc desc =
        textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, 8, 4, RenderFormat::R8G8B8A8_UNORM);
    // Four levels are the full chain: 8 x 4, 4 x 2, 2 x 1 and 1 x 1, with the height staying at 1
    // once it gets there.
    desc.mipLevels = 4;
    auto source = device_->createTexture(desc);
    auto destination = device_->createTexture(desc);
    const ferrin::RenderTextureBarrier copy[] = {{source.get(), RenderTextureLayout::COPY_SOURCE},
                                                 {destination.get(), RenderTextureLayout::COPY_DEST}};
    list_->barriers(RenderBarrierStage::COPY, nullptr, 0, copy, 2);
    // The source was given no contents, so nothing is read back; what counts is that the
    // validation layer accepts the region of each level.
    list_->copyTexture(destination.get(), source.get());
    run();
}

TEST_F(CommandListTest, AFourSampleTargetResolvesToItsClearColour) {
    // The supported counts are a bit mask in which the bit of value 4 stands for four samples.
    if ((device_->getSampleCountsSupported(RenderFormat::R8G8B8A8_UNORM) & 4) == 0) {
        GTEST_SKIP() << "the device has no 4-sample colour targets";
    }
    ColorTarget multisampled = colorTarget(*device_, 16, 16, RenderFormat::R8G8B8A8_UNORM, 4);
    // The single-sample target is needed for the readback as well, since Vulkan cannot copy a
    // multisampled image to a buffer.
    ColorTarget single = colorTarget(*device_, 16, 16, RenderFormat::R8G8B8A8_UNORM);
    toLayout(multisampled.texture.get(), RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
    list_->setFramebuffer(multisampled.framebuffer.get());
    list_->clearColor(0, {0.0f, 1.0f, 0.0f, 1.0f}, nullptr, 0);
    const ferrin::RenderTextureBarrier resolve[] = {{multisampled.texture.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                    {single.texture.get(), RenderTextureLayout::RESOLVE_DEST}};
    // Both textures change layout in one call, which also ends the pass that the clear opened; a
    // resolve command is not allowed inside a render pass.
    list_->barriers(RenderBarrierStage::COPY, nullptr, 0, resolve, 2);
    list_->resolveTexture(single.texture.get(), multisampled.texture.get());
    auto readback = readBack(single.texture.get(), 16, 16, 16 * 16 * 4, RenderFormat::R8G8B8A8_UNORM);
    run();
    const std::vector<std::uint8_t> pixels = bufferBytes(*readback, 16 * 16 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i], 0) << i / 4;
        ASSERT_EQ(pixels[i + 1], 255) << i / 4;
    }
}

TEST_F(CommandListTest, ADepthStencilTargetMovesInBothAspects) {
    // A barrier on a depth-stencil image must name both aspects (the validation layer checks it).
    auto depth = device_->createTexture(textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, 8, 8,
                                                    RenderFormat::D32_FLOAT_S8_UINT,
                                                    ferrin::RenderTextureFlag::DEPTH_TARGET));
    // There is no colour attachment: depth alone has to make a valid framebuffer.
    ferrin::RenderFramebufferDesc framebufferDesc;
    framebufferDesc.depthAttachment = depth.get();
    auto framebuffer = device_->createFramebuffer(framebufferDesc);
    ASSERT_TRUE(static_cast<ferrin::VulkanFramebuffer&>(*framebuffer).isValid());
    toLayout(depth.get(), RenderTextureLayout::DEPTH_WRITE, RenderBarrierStage::GRAPHICS);
    list_->setFramebuffer(framebuffer.get());
    list_->clearDepth(true, false, 0.25f, 0, nullptr, 0);
    // A copy between an image and a buffer takes one aspect at a time. Naming D32_FLOAT here asks
    // for depth alone, so the buffer needs 4 bytes per texel and holds no stencil.
    auto readback = readBack(depth.get(), 8, 8, 8 * 8 * 4, RenderFormat::D32_FLOAT);
    run();
    const std::vector<std::uint8_t> bytes = bufferBytes(*readback, 8 * 8 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        float value;
        // The bytes are copied into a float because reading them through a cast pointer would
        // break the aliasing rules. 0.25 has an exact binary form, so the comparison can be exact.
        std::memcpy(&value, &bytes[i], 4);
        ASSERT_EQ(value, 0.25f) << i / 4;
    }
}

TEST_F(CommandListTest, TimestampsIncreaseAcrossWork) {
    auto pool = device_->createQueryPool(2);
    ColorTarget target = colorTarget(*device_, 64, 64, RenderFormat::R8G8B8A8_UNORM);
    // Vulkan requires a query to be reset before it is written, and the reset must be outside a
    // render pass, so it comes before the clear opens one.
    list_->resetQueryPool(pool.get(), 0, 2);
    list_->writeTimestamp(pool.get(), 0);
    toLayout(target.texture.get(), RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
    list_->setFramebuffer(target.framebuffer.get());
    list_->clearColor(0, {1.0f, 0.0f, 0.0f, 1.0f}, nullptr, 0);
    list_->writeTimestamp(pool.get(), 1);
    run();
    // The results are fetched after run() has waited for the submission, when both timestamps have
    // been written.
    pool->queryResults();
    EXPECT_GT(pool->getResults()[0], 0u);
    // The comparison is strict, so the barrier and the clear between the two writes must take at
    // least one step of the clock.
    EXPECT_LT(pool->getResults()[0], pool->getResults()[1]);
}

TEST_F(CommandListTest, RecordingInSteadyStateAllocatesNothing) {
#ifndef ZANTH_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "sanitizer builds keep operator new for themselves: no allocation count";
#else
    ColorTarget target = colorTarget(*device_, 16, 16, RenderFormat::R8G8B8A8_UNORM);
    auto copy = device_->createTexture(
        textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, 16, 16, RenderFormat::R8G8B8A8_UNORM));
    SolidColorSetup setup(*device_, RenderFormat::R8G8B8A8_UNORM);
    auto pipeline = setup.create();
    const float vertices[6] = {-1, -1, 1, -1, -1, 1};
    auto vertexBuffer = filledBuffer(*device_, vertices, sizeof(vertices), ferrin::RenderBufferFlag::VERTEX);
    auto pool = device_->createQueryPool(2);
    // Records one whole frame from arrays on the stack, so that the test adds no heap allocation
    // of its own to the count. It can be repeated because its barriers take the target from the
    // copy layout back to COLOR_WRITE.
    const auto frame = [&] {
        list_->resetQueryPool(pool.get(), 0, 2);
        list_->writeTimestamp(pool.get(), 0);
        const ferrin::RenderTextureBarrier toTargets[] = {
            {target.texture.get(), RenderTextureLayout::COLOR_WRITE}};
        list_->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, toTargets, 1);
        list_->setFramebuffer(target.framebuffer.get());
        const ferrin::RenderRect rects[] = {{0, 0, 8, 8}, {8, 8, 16, 16}};
        list_->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f}, rects, 2);
        const ferrin::RenderViewport viewports[] = {{0, 0, 16, 16, 0, 1}};
        const ferrin::RenderRect scissors[] = {{0, 0, 16, 16}};
        list_->setViewports(viewports, 1);
        list_->setScissors(scissors, 1);
        list_->setPipeline(pipeline.get());
        list_->setGraphicsPipelineLayout(setup.layout.get());
        const float colour[4] = {1, 1, 1, 1};
        list_->setGraphicsPushConstants(0, colour, 0, 0);
        const ferrin::RenderVertexBufferView views[] = {{{vertexBuffer.get(), 0}, sizeof(vertices)}};
        list_->setVertexBuffers(0, views, 1, nullptr);
        list_->drawInstanced(3, 1, 0, 0);
        const ferrin::RenderTextureBarrier toCopy[] = {{target.texture.get(), RenderTextureLayout::COPY_SOURCE},
                                                       {copy.get(), RenderTextureLayout::COPY_DEST}};
        list_->barriers(RenderBarrierStage::COPY, nullptr, 0, toCopy, 2);
        list_->copyTexture(copy.get(), target.texture.get());
        list_->writeTimestamp(pool.get(), 1);
    };
    // The first rounds let the list's arrays grow to the size a frame needs. Each one is submitted
    // as well, so the counted frame starts from a list that has been through end and begin.
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        frame();
        run();
    }
    startCountingAllocations();
    frame();
    // Counting stops before run() and before the expectation, so that submission and the test
    // framework's own allocations stay out of the number.
    const std::size_t allocations = stopCountingAllocations();
    run();
    EXPECT_EQ(allocations, 0u);
#endif
}

TEST_F(CommandListTest, ABottomLevelBuildOfTwoMeshesReachesTheDriverWhole) {
    if (!device_->getCapabilities().raytracing) GTEST_SKIP() << "the device has no ray tracing";
    // A quad of two indexed triangles and one triangle without indices. The validation layer checks
    // the build record: its geometries, the destination, the scratch address and one range per mesh.
    const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // The two triangles share the diagonal from corner 0 to corner 2, so four vertices serve six
    // indices.
    const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    const std::uint32_t input = ferrin::RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT;
    auto vertexBuffer = filledBuffer(*device_, positions, sizeof(positions), input);
    auto indexBuffer = filledBuffer(*device_, indices, sizeof(indices), input);
    ferrin::RenderBottomLevelASMesh meshes[2];
    for (ferrin::RenderBottomLevelASMesh& mesh : meshes) {
        mesh.vertexBuffer = {vertexBuffer.get(), 0};
        mesh.vertexFormat = RenderFormat::R32G32B32_FLOAT;
        // Three floats of 4 bytes each, with no gap between vertices.
        mesh.vertexStride = 12;
        mesh.isOpaque = true;
    }
    meshes[0].indexBuffer = {indexBuffer.get(), 0};
    meshes[0].indexFormat = RenderFormat::R32_UINT;
    meshes[0].indexCount = 6;
    meshes[0].vertexCount = 4;
    // Without an index buffer the vertices are taken in order, three to a triangle, so this mesh
    // is the first three corners of the quad.
    meshes[1].vertexCount = 3;
    ferrin::RenderBottomLevelASBuildInfo info;
    // The sizes of the storage and scratch buffers come out of this call, so it has to precede
    // their creation.
    device_->setBottomLevelASBuildInfo(info, meshes, 2, false, true);
    // Six indices make two triangles and three plain vertices make one.
    ASSERT_EQ(info.meshPrimitiveCounts, (std::vector<std::uint32_t>{2, 1}));
    auto storage = device_->createBuffer({info.accelerationStructureSize, ferrin::RenderHeapType::DEFAULT,
                                          ferrin::RenderBufferFlag::ACCELERATION_STRUCTURE});
    auto scratch = device_->createBuffer({info.scratchSize, ferrin::RenderHeapType::DEFAULT,
                                          ferrin::RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH});
    // The structure lies inside the storage buffer. Being declared after it, it is destroyed
    // first.
    auto structure = device_->createAccelerationStructure({ferrin::RenderAccelerationStructureType::BOTTOM_LEVEL,
                                                           {storage.get(), 0}, info.accelerationStructureSize});
    list_->buildBottomLevelAS(structure.get(), {scratch.get(), 0}, info);
    // The scratch and input buffers must stay alive while the device builds; waiting here lets
    // them go at the end of the test.
    run();
}

TEST_F(CommandListTest, SubmittingAListWithoutACommandBufferIsRefused) {
    // A null entry stands for the list that has no command buffer. The fixture's own list stays
    // open and is not submitted, which is why run() is not used.
    const ferrin::RenderCommandList* lists[] = {nullptr};
    testing::internal::CaptureStderr();
    queue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence_.get());
    queue_->waitForCommandFence(fence_.get()); // nothing went out: returns at once
    // The whole captured text is compared, so an additional message would fail the test as well.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vkQueueSubmit failed with error code 0xFFFFFFF3.\n");
}

} // namespace command_list_test
} // namespace ferrin_test
