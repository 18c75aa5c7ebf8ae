// The framebuffer renderer on lavapipe with validation on: three pairs of fills and primitive-coloured
// rectangles in two targets recorded through the shader cache's ubershader, their arrays uploaded,
// replayed into the worker's list, and the targets' pixels read back, for two frames. Only pixels
// well inside each area are checked, so that the rasteriser's edge rule does not matter.
#include "tests/lumara_frame/vulkan/no_textures.h"
#include "tests/lumara_frame/vulkan/workload_side.h"
#include "tests/lumara_shaders/vulkan/compute_pass_fixture.h"

#include "lumara/frame/framebuffer_renderer.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/shader_cache.h"
#include "lumara/frame/target_framebuffer_cache.h"
#include "lumara/frame/workload.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace ferrin_test {
namespace framebuffer_renderer_vulkan_test {

// Rectangles and scissors below are in quarter pixels, hence the factors of 4: the whole 16 x 8
// target is 64 x 32.
constexpr std::uint32_t width = 16;
constexpr std::uint32_t height = 8;
constexpr std::uint32_t noDither = 3u << 6;
constexpr std::uint32_t fillCycle = 3u << 20;

// (1 - 0) * PRIM + 0 for colour, PRIM alpha, both cycles; no blending, no dither.
Lumara::ShaderDescription primitiveColor() {
    Lumara::ShaderDescription d;
    const std::uint32_t a = 6, b = 8, c = 3, dd = 7, aa = 7, ab = 7, ac = 7, ad = 3;
    // Every selector is placed once per cycle, for example a at bits 20 and 5 and c at bits 15 and
    // 0, so both cycles compute the same colour. The word comes to 0x61FEC3. The remaining
    // selectors go into ccH, where b = 8 needs the top bit and so an unsigned type.
    d.ccL = a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
    d.ccH = b << 28 | b << 24 | aa << 21 | ac << 18 | dd << 15 | ab << 12 | ad << 9 | dd << 6 | ab << 3 | ad;
    d.omH = noDither;
    d.omL = 0;
    d.flags = Lumara::RenderFlag::SmoothShade;
    return d;
}

// Fills a workload by hand, without a display list. rectangle() and fill() append a draw call to
// the current pair and its parameters to arrays indexed by the call's number, which the renderer
// then reads.
class FramebufferRendererVulkanTest : public ComputePassTest {
protected:
    void SetUp() override {
        ComputePassTest::SetUp();
        worker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Renderer",
                                                         ferrin::RenderCommandListType::DIRECT);
        // Hands the worker's queue, list and fence to the base fixture, so that readBack() and
        // run() act on the same list the renderer records into.
        record(worker_->commandQueue.get(), worker_->commandList.get(), worker_->commandFence.get());
    }

    void TearDown() override {
        // Users go before what they use: the renderer first, the framebuffer cache before the
        // targets its framebuffers were made from, and the worker last, just before the base
        // fixture.
        renderer_.reset();
        uploaders_.clear();
        workload_.reset();
        targetCache_.reset();
        color_.reset();
        otherColor_.reset();
        depth_.reset();
        shaderCache_.reset();
        worker_.reset();
        ComputePassTest::TearDown();
    }

    // A rectangle draw call of the given colour over the quarter-pixel rectangle.
    void rectangle(const Lumara::FixedRect& rect, const std::array<float, 4>& color) {
        Lumara::DrawCall call;
        // The index is also the call's position in rdpParams and shaderDescriptions, so it has to
        // rise by one per call without gaps.
        call.index = workload_->drawCallCount++;
        call.triangleCount = 2;
        call.rect = rect;
        call.scissor = Lumara::FixedRect(0, 0, width * 4, height * 4);
        call.rectHorizontalOrigin = call.rectVerticalOrigin = 2048;
        call.scissorHorizontalOrigin = call.scissorVerticalOrigin = 2048;
        call.shaderDescription = primitiveColor();
        call.otherModeH = call.shaderDescription.omH;
        // The position of the call's first vertex, at 4 floats each. It is taken before the six
        // new vertices are added: the first rectangle starts at 0, the second at 6.
        call.rawFaceIndexStart = static_cast<std::uint32_t>(workload_->rectPositions.size() / 4);
        // Two triangles over the whole clip-space square, the same for every rectangle. Where a
        // call draws is therefore decided by its rect and not by its vertices.
        const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, -1}};
        for (const auto& corner : corners) {
            // Each vertex adds 4 position floats, 2 texture coordinates and 4 colour floats. The
            // three arrays must grow together, since one vertex index addresses them all.
            workload_->rectPositions.insert(workload_->rectPositions.end(), {corner[0], corner[1], 0.0f, 1.0f});
            workload_->rectTexcoords.insert(workload_->rectTexcoords.end(), {0.0f, 0.0f});
            workload_->rectColors.insert(workload_->rectColors.end(), {0.0f, 0.0f, 0.0f, 0.0f});
        }
        addParams(call, color);
        workload_->framebufferPairs[workload_->currentFramebufferPairIndex()].addDrawCall(call);
    }

    // Covers the whole target. Unlike rectangle() it adds no vertices, so fills do not shift the
    // vertex offsets of the rectangles that follow. It still adds parameters, which keeps the
    // per-call arrays in step with the call numbers.
    void fill(std::uint32_t fillColor) {
        Lumara::DrawCall call;
        call.index = workload_->drawCallCount++;
        call.triangleCount = 2;
        call.rect = Lumara::FixedRect(0, 0, width * 4, height * 4);
        call.scissor = call.rect;
        call.rectHorizontalOrigin = call.rectVerticalOrigin = 2048;
        call.otherModeH = fillCycle;
        call.shaderDescription.omH = fillCycle;
        call.fillColor = fillColor;
        addParams(call, {0, 0, 0, 0});
        workload_->framebufferPairs[workload_->currentFramebufferPairIndex()].addDrawCall(call);
    }

    void addParams(const Lumara::DrawCall& call, const std::array<float, 4>& color) {
        Lumara::RDPParams params{};
        std::memcpy(params.primColor, color.data(), sizeof(params.primColor));
        // Growing to index + 1 makes room for exactly this call, provided the calls arrive in
        // order. A skipped addParams would leave a default entry for its call.
        workload_->rdpParams.resize(call.index + 1);
        workload_->rdpParams[call.index] = params;
        workload_->shaderDescriptions.resize(call.index + 1);
        workload_->shaderDescriptions[call.index] = call.shaderDescription;
    }

    std::unique_ptr<Lumara::RenderWorker> worker_;
    std::unique_ptr<Lumara::ShaderCache> shaderCache_;
    std::unique_ptr<Lumara::RenderTarget> color_;
    std::unique_ptr<Lumara::RenderTarget> otherColor_;
    std::unique_ptr<Lumara::RenderTarget> depth_;
    std::unique_ptr<Lumara::TargetFramebufferCache> targetCache_;
    std::unique_ptr<Lumara::Workload> workload_;
    std::vector<std::unique_ptr<Lumara::BufferUploader>> uploaders_;
    std::unique_ptr<Lumara::FramebufferRenderer> renderer_;
};

// Three pairs, drawn twice (the second frame reuses the pair records): into target A a green fill
// with a red and a blue rectangle, into target B a white fill with a black rectangle, then into A
// again a yellow rectangle over part of the red one.
TEST_F(FramebufferRendererVulkanTest, ThreePairsDrawTheirFillsAndRectanglesIntoTheirTargets) {
    // The pairs are recorded with ubershadersOnly below, so the test does not depend on when
    // specialised shaders would be compiled.
    shaderCache_ = readyShaderCache(device_.get(), *library_);

    const ferrin::RenderMultisampling single = Lumara::Multisampling().toRender();
    color_ = std::make_unique<Lumara::RenderTarget>(0x100, Lumara::RenderTarget::Color, single, false);
    otherColor_ = std::make_unique<Lumara::RenderTarget>(0x300, Lumara::RenderTarget::Color, single, false);
    depth_ = std::make_unique<Lumara::RenderTarget>(0x200, Lumara::RenderTarget::Depth, single, false);
    // All three targets get the same size before the framebuffers are built, since a framebuffer
    // needs existing textures and both colour targets share the one depth target.
    for (Lumara::RenderTarget* target : {color_.get(), otherColor_.get(), depth_.get()}) {
        target->resize(worker_.get(), width, height);
    }
    targetCache_ = std::make_unique<Lumara::TargetFramebufferCache>(device_.get());
    // The two framebuffers are requested under different keys. The pointer to the first is kept
    // across the second request, so the cache must not move its entries.
    Lumara::TargetFramebuffer* targetA = &targetCache_->getFramebuffer({}, color_.get(), depth_.get());
    Lumara::TargetFramebuffer* targetB = &targetCache_->getFramebuffer({{}, {}, 1}, otherColor_.get(), depth_.get());

    workload_ = std::make_unique<Lumara::Workload>();
    // Emptied so that the first draw call's parameters are element 0 and the first rectangle's
    // vertices start at 0.
    workload_->rdpParams.clear();
    workload_->shaderDescriptions.clear();
    workload_->rectPositions.clear();
    workload_->rectTexcoords.clear();
    workload_->rectColors.clear();
    // Opens a pair for a colour address with the shared depth address 0x200. The projection is
    // added here because fill() and rectangle() put their calls into the current pair without
    // opening one.
    const auto openPair = [&](std::uint32_t address) {
        workload_->addFramebufferPair(address, 0, 2, width, 0x200);
        Lumara::FramebufferPair& pair = workload_->framebufferPairs[workload_->currentFramebufferPairIndex()];
        pair.rectArea = Lumara::FixedRect(0, 0, width * 4, height * 4);
        pair.addProjection(0, Lumara::Projection::Rectangle);
    };
    openPair(0x100);
    fill(0x07C1);                                                          // green, 5-5-5-1
    rectangle(Lumara::FixedRect(0, 0, 24, 32), {1.0f, 0.0f, 0.0f, 1.0f});  // x 0-6, every row: red
    rectangle(Lumara::FixedRect(40, 0, 64, 16), {0.0f, 0.0f, 1.0f, 1.0f}); // x 10-16, rows 0-4: blue
    openPair(0x300);
    fill(0xFFFF);                                                          // white
    rectangle(Lumara::FixedRect(16, 8, 48, 24), {0.0f, 0.0f, 0.0f, 1.0f}); // x 4-12, rows 2-6: black
    openPair(0x100);
    rectangle(Lumara::FixedRect(0, 16, 24, 32), {1.0f, 1.0f, 0.0f, 1.0f}); // x 0-6, rows 4-8: yellow
    // The calls use no textures. One default entry in each array gives the tile upload below
    // something to send.
    workload_->rdpTiles.assign(1, Lumara::RDPTile{});
    workload_->gpuTiles.assign(1, Lumara::GPUTile{});
    ASSERT_EQ(workload_->pairCount, 3u);
    // Indexed by pair: the first and the last draw into A. The renderer gets its target from this
    // array through PairParams.
    Lumara::TargetFramebuffer* targets[3] = {targetA, targetB, targetA};

    NoTextures textures;
    renderer_ = std::make_unique<Lumara::FramebufferRenderer>(worker_.get(), library_.get());
    uploaders_.push_back(std::make_unique<Lumara::BufferUploader>(device_.get()));
    uploaders_.push_back(std::make_unique<Lumara::BufferUploader>(device_.get()));
    // The workload is built once and recorded, uploaded and drawn again in the second frame, so
    // anything left over from the first would show in the counts or the pixels.
    for (std::uint32_t frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        renderer_->snapshotTextureCache(textures);
        renderer_->resetDrawing(worker_.get(), false, 1.0f, Lumara::Multisampling());
        for (std::uint32_t i = 0; i < 3; ++i) {
            Lumara::FramebufferRenderer::PairParams params;
            params.worker = worker_.get();
            params.targetFramebuffer = targets[i];
            params.workload = workload_.get();
            params.pairIndex = i;
            params.fbWidth = width;
            params.fbHeight = height;
            params.targetWidth = width;
            params.targetHeight = height;
            params.shaderCache = shaderCache_.get();
            params.ubershadersOnly = true;
            renderer_->recordFramebufferPair(params);
        }
        // Checked in both frames: three pairs with two instructions each. The counts must start
        // over with resetDrawing and not reach 6 and 12 in the second frame.
        ASSERT_EQ(renderer_->pairRecordCount(), 3u);
        ASSERT_EQ(renderer_->instructions().size(), 6u);

        // The ranges are brought up to date first, since they tell the upload which part of each
        // array to send.
        workload_->updateDrawDataRanges();
        workload_->uploadDrawData(worker_.get(), uploaders_[0].get());
        Lumara::BufferUploader::Upload tiles;
        // The upload points into the workload's own array, so gpuTiles must not be resized until
        // the uploaders have been waited for.
        tiles.data = workload_->gpuTiles.data();
        tiles.end = workload_->gpuTiles.size();
        tiles.stride = sizeof(Lumara::GPUTile);
        tiles.bufferFlags = ferrin::RenderBufferFlag::STORAGE;
        tiles.buffers = &workload_->bufferPairs[18];
        uploaders_[1]->submit(worker_.get(), {tiles});
        renderer_->uploadFrameParams(worker_.get(), *workload_);
        // Order in the list matters. The uploads come before the draws that read them, the pairs
        // follow as 0, 1, 2 so that yellow lands over red, and the readbacks come last to see the
        // finished targets.
        renderer_->recordUploadCommands(worker_.get(), {uploaders_[0].get(), uploaders_[1].get()}, {});
        for (std::uint32_t i = 0; i < 3; ++i) renderer_->recordPairBarriers(worker_.get(), i);
        auto readbackA = readBack(color_->texture.get(), width, height, ferrin::RenderFormat::R8G8B8A8_UNORM,
                                  width * height * 4);
        auto readbackB = readBack(otherColor_->texture.get(), width, height, ferrin::RenderFormat::R8G8B8A8_UNORM,
                                  width * height * 4);
        // The uploaders must be done before run() executes the list that uses their buffers. The
        // frame advances only after that.
        renderer_->waitForUploaders();
        run();
        renderer_->advanceFrame();

        const std::vector<std::uint8_t> a = bufferBytes(*readbackA, width * height * 4);
        const std::vector<std::uint8_t> b = bufferBytes(*readbackB, width * height * 4);
        // Channels are returned as int, so a failed comparison prints numbers and not characters.
        const auto pixel = [&](const std::vector<std::uint8_t>& pixels, std::uint32_t x, std::uint32_t y) {
            const std::uint8_t* p = &pixels[(y * width + x) * 4];
            return std::array<int, 4>{p[0], p[1], p[2], p[3]};
        };
        const std::array<int, 4> red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255},
            yellow{255, 255, 0, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255};
        // Columns 1 to 4 lie inside the 0-6 span of both rectangles. Rows 1 and 2 are in the part
        // that stays red, rows 5 and 6 in the part the third pair covers with yellow, and the rows
        // next to the border at 4 are left out.
        for (std::uint32_t x = 1; x < 5; ++x) {
            EXPECT_EQ(pixel(a, x, 1), red) << x;
            EXPECT_EQ(pixel(a, x, 2), red) << x;
            EXPECT_EQ(pixel(a, x, 5), yellow) << x;
            EXPECT_EQ(pixel(a, x, 6), yellow) << x;
        }
        // Column 8 lies between the red area, which ends at 6, and the blue one, which starts at
        // 10. Pixel (13, 6) is below blue's last row, so both must still show the fill.
        EXPECT_EQ(pixel(a, 8, 4), green);
        EXPECT_EQ(pixel(a, 13, 1), blue);
        EXPECT_EQ(pixel(a, 13, 6), green);
        // Columns 5 to 10 and rows 3 and 4 stay at least one pixel inside the black area of 4-12
        // by 2-6. The two white pixels after the loop lie outside it in opposite corners.
        for (std::uint32_t x = 5; x < 11; ++x) {
            EXPECT_EQ(pixel(b, x, 3), black) << x;
            EXPECT_EQ(pixel(b, x, 4), black) << x;
        }
        EXPECT_EQ(pixel(b, 1, 1), white);
        EXPECT_EQ(pixel(b, 14, 6), white);
    }
    // One count for each pass of the loop, so the second frame did not restart the renderer's
    // counter.
    EXPECT_EQ(renderer_->currentFrameParams().frameCount, 2u);
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace framebuffer_renderer_vulkan_test
} // namespace ferrin_test
