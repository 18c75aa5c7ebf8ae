// One shaded triangle from the display-list side to the pixels of its render target, on lavapipe with
// validation on: the side loads three vertices and draws them as a game would, its full sync uploads
// the frame and hands it to the workload queue, whose thread runs the draw-data compute stage and
// records the pair through the framebuffer renderer's raster pipelines. The expected colours are the
// vertex colours blended by the barycentric weights of each pixel's centre, worked out by hand.
#include "tests/lumara_dl/geometry_fixture.h"
#include "tests/lumara_frame/vulkan/no_textures.h"
#include "tests/lumara_shaders/vulkan/compute_pass_fixture.h"

#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/frame_rendering.h"
#include "lumara/frame/render_target_key.h"
#include "lumara/frame/shader_cache.h"
#include "lumara/frame/shared_frame_resources.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace ferrin_test {
namespace display_list_triangle_vulkan_test {

constexpr uint32_t width = 32;
constexpr uint32_t height = 16;
constexpr uint32_t colorImage = 0x1000;

// The display-list side over a 32 x 16 colour image: the object's x and y are pixels from the
// image's centre, y up.
class DisplayListFrame : public lumara_test::GeometryTest {
public:
    DisplayListFrame() {
        rdp().setColorImage(0, 2, width, colorImage);
        rdp().setScissor(0, 0, 0, width * 4, height * 4);
        Lumara::Matrix4 ortho;
        ortho.m[0] = 2.0f / width;
        ortho.m[5] = 2.0f / height;
        ortho.m[10] = 1.0f / 1000.0f;
        ortho.m[15] = 1.0f;
        loadMatrix(ortho, Projection | Load, 0x140);
        setViewport(width / 2, height / 2, width / 2, height / 2);
    }

    void TestBody() override {}

    Lumara::State& displayLists() { return state; }
    Lumara::WorkloadQueue& workloads() { return queue; }
    Lumara::StateServices services() {
        Lumara::StateServices s;
        s.workloadQueue = &queue;
        s.presentQueue = &presents;
        s.emulatorConfig = &emulator;
        s.enhancementConfig = &enhancement;
        s.userConfig = &user;
        return s;
    }

    // A triangle over the image's top left half: corners at pixels (0, 0), (32, 0) and (0, 16) in
    // red, green and blue; the combiner passes the shade colour in one cycle, without dither or
    // blending.
    void drawShadedTriangle() {
        constexpr uint64_t a = 15, b = 15, c = 31, d = 4, aa = 7, ab = 7, ac = 7, ad = 4; // (0 - 0) * 0 + shade
        const uint64_t w0 = a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
        const uint64_t w1 = b << 28 | b << 24 | aa << 21 | ac << 18 | d << 15 | ab << 12 | ad << 9 | d << 6 |
                            ab << 3 | ad;
        const uint64_t combine = w1 << 32 | w0;
        rdp().setCombine(combine);
        rdp().setOtherMode(3u << 6, 0); // one cycle, no dither
        rsp().setGeometryMode(0x200000);
        writeVertex(VertexAddress, -16, 8, 0, 0, 0, 0xFF0000FF);
        writeVertex(VertexAddress + 16, 16, 8, 0, 0, 0, 0x00FF00FF);
        writeVertex(VertexAddress + 32, -16, -8, 0, 0, 0, 0x0000FFFF);
        rsp().loadVertices(VertexAddress, 3, 0);
        rsp().drawTriangle(0, 1, 2);
    }
};

class DisplayListTriangleTest : public ComputePassTest {
protected:
    void SetUp() override {
        ComputePassTest::SetUp();
        worker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Workload Graphics",
                                                         ferrin::RenderCommandListType::DIRECT);
        syncWorker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Framebuffer Graphics",
                                                             ferrin::RenderCommandListType::DIRECT);
        for (auto* uploader : {&drawDataUploader_, &vertexDataUploader_, &pairUploader_}) {
            *uploader = std::make_unique<Lumara::BufferUploader>(device_.get());
        }
        shaderCache_ = std::make_unique<Lumara::ShaderCache>(1, 2);
        shaderCache_->setup(device_.get(), ferrin::RenderShaderFormat::SPIRV, *library_, Lumara::Multisampling());
        shaderCache_->waitForUberPipelines();
        shared_ = std::make_unique<Lumara::SharedFrameResources>();
        {
            std::lock_guard lock(shared_->settingsMutex);
            shared_->targetsInvalid = false;
        }
        side_ = std::make_unique<DisplayListFrame>();
        rendering_ = std::make_unique<Lumara::FrameRendering>(worker_.get(), library_.get(), &textures_);
        rendering_->install(side_->workloads());
        Lumara::WorkloadQueue::Context context;
        context.device = device_.get();
        context.worker = worker_.get();
        context.pairUploader = pairUploader_.get();
        context.sharedResources = shared_.get();
        context.shaderCache = shaderCache_.get();
        side_->workloads().setup(context);

        Lumara::StateServices services = side_->services();
        services.device = device_.get();
        services.framebufferGraphicsWorker = syncWorker_.get();
        services.shaderLibrary = library_.get();
        services.drawDataUploader = drawDataUploader_.get();
        services.vertexDataUploader = vertexDataUploader_.get();
        services.sharedResources = shared_.get();
        services.shaderCache = shaderCache_.get();
        side_->displayLists().setup(services);
    }

    void TearDown() override {
        side_->workloads().stop();
        rendering_.reset();
        side_.reset();
        shared_.reset();
        shaderCache_.reset();
        pairUploader_.reset();
        vertexDataUploader_.reset();
        drawDataUploader_.reset();
        syncWorker_.reset();
        worker_.reset();
        ComputePassTest::TearDown();
    }

    std::vector<uint8_t> pixels() {
        Lumara::RenderTarget* target = shared_->renderTargetManager.get(
            Lumara::RenderTargetKey(colorImage, width, 2, Lumara::RenderTargetKey::Color), true);
        EXPECT_FALSE(target->isEmpty());
        if (target->isEmpty()) return {};
        auto readback = readBack(target->texture.get(), width, height, ferrin::RenderFormat::R8G8B8A8_UNORM,
                                 width * height * 4);
        run();
        return bufferBytes(*readback, width * height * 4);
    }

    std::unique_ptr<Lumara::RenderWorker> worker_;
    std::unique_ptr<Lumara::RenderWorker> syncWorker_;
    std::unique_ptr<Lumara::BufferUploader> drawDataUploader_;
    std::unique_ptr<Lumara::BufferUploader> vertexDataUploader_;
    std::unique_ptr<Lumara::BufferUploader> pairUploader_;
    std::unique_ptr<Lumara::ShaderCache> shaderCache_;
    std::unique_ptr<Lumara::SharedFrameResources> shared_;
    NoTextures textures_;
    std::unique_ptr<DisplayListFrame> side_;
    std::unique_ptr<Lumara::FrameRendering> rendering_;
};

TEST_F(DisplayListTriangleTest, AShadedTriangleDrawsItsBlendedVertexColours) {
    side_->drawShadedTriangle();
    side_->displayLists().fullSync();
    side_->workloads().waitForWorkloadId(1);

    const std::vector<uint8_t> image = pixels();
    ASSERT_EQ(image.size(), size_t{width} * height * 4);
    // Pixels well inside the triangle, sampled where the console samples them, at their top left
    // corners: the weights of green and blue are x / 32 and y / 16.
    const std::array<std::array<uint32_t, 2>, 3> inside = {{{4, 4}, {12, 2}, {2, 10}}};
    for (const auto& [x, y] : inside) {
        const double g = double(x) / width, b = double(y) / height, r = 1.0 - g - b;
        const uint8_t* p = &image[(y * width + x) * 4];
        EXPECT_NEAR(p[0], std::lround(255 * r), 2) << x << ", " << y;
        EXPECT_NEAR(p[1], std::lround(255 * g), 2) << x << ", " << y;
        EXPECT_NEAR(p[2], std::lround(255 * b), 2) << x << ", " << y;
    }
    // Past the hypotenuse the target keeps its clear.
    for (const auto& [x, y] : std::array<std::array<uint32_t, 2>, 2>{{{30, 14}, {20, 12}}}) {
        const uint8_t* p = &image[(y * width + x) * 4];
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << x << ", " << y;
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace display_list_triangle_vulkan_test
} // namespace ferrin_test
