// The display-list side wired to the frame pipeline on lavapipe with validation on, as the renderer
// wires them: a full sync replays the frame's texture loads into the texture cache, uploads the
// frame and hands it to the workload queue, whose thread runs the draw-data compute stage and records
// every pair through the framebuffer renderer's raster pipelines, sampling the cache's textures.
#pragma once

#include "tests/lumara_dl/geometry_fixture.h"
#include "tests/lumara_frame/vulkan/workload_side.h"
#include "tests/lumara_shaders/vulkan/compute_pass_fixture.h"

#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/frame_rendering.h"
#include "lumara/frame/render_target_key.h"
#include "lumara/frame/shader_cache.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/textures/texture_cache.h"
#include "lumara/textures/texture_cache_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ferrin_test {

// The display-list side over a 32 x 16 16-bit colour image at 0x1000 with a full scissor: the
// object's x and y are pixels from the image's centre, y up.
class DisplayListFrame : public lumara_test::GeometryTest {
public:
    static constexpr uint32_t width = 32;
    static constexpr uint32_t height = 16;
    static constexpr uint32_t colorImage = 0x1000;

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

    using GeometryTest::rdp;
    using GeometryTest::rdram;
    using GeometryTest::rsp;
    using GeometryTest::VertexAddress;
    using GeometryTest::writeHalfwords;
    using GeometryTest::writeVertex;
    using GeometryTest::writeWord;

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
};

class DisplayListFrameTest : public ComputePassTest {
protected:
    void SetUp() override {
        ComputePassTest::SetUp();
        worker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Workload Graphics",
                                                         ferrin::RenderCommandListType::DIRECT);
        syncWorker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Framebuffer Graphics",
                                                             ferrin::RenderCommandListType::DIRECT);
        textureDirect_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Texture Direct",
                                                                ferrin::RenderCommandListType::DIRECT);
        textureCopy_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Texture Copy",
                                                              ferrin::RenderCommandListType::COPY);
        for (auto* uploader : {&drawDataUploader_, &vertexDataUploader_, &pairUploader_}) {
            *uploader = std::make_unique<Lumara::BufferUploader>(device_.get());
        }
        shaderCache_ = readyShaderCache(device_.get(), *library_);
        textureCache_ = std::make_unique<Lumara::TextureCache>(textureDirect_.get(), textureCopy_.get(), 1,
                                                               library_.get());
        textures_ = std::make_unique<Lumara::TextureCacheSource>(*textureCache_);
        shared_ = validSharedResources();
        side_ = std::make_unique<DisplayListFrame>();
        rendering_ = std::make_unique<Lumara::FrameRendering>(worker_.get(), library_.get(), textures_.get());
        rendering_->install(side_->workloads());
        setupWorkloadQueue(side_->workloads(), device_.get(), worker_.get(), pairUploader_.get(), shared_.get(),
                           shaderCache_.get());

        Lumara::StateServices services = side_->services();
        services.device = device_.get();
        services.framebufferGraphicsWorker = syncWorker_.get();
        services.shaderLibrary = library_.get();
        services.drawDataUploader = drawDataUploader_.get();
        services.vertexDataUploader = vertexDataUploader_.get();
        services.sharedResources = shared_.get();
        services.shaderCache = shaderCache_.get();
        services.textureCache = textureCache_.get();
        services.textureSource = textures_.get();
        side_->displayLists().setup(services);
    }

    void TearDown() override {
        side_->workloads().stop();
        rendering_.reset();
        side_.reset();
        shared_.reset();
        textures_.reset();
        textureCache_.reset();
        shaderCache_.reset();
        pairUploader_.reset();
        vertexDataUploader_.reset();
        drawDataUploader_.reset();
        textureCopy_.reset();
        textureDirect_.reset();
        syncWorker_.reset();
        worker_.reset();
        ComputePassTest::TearDown();
    }

    // Ends the frame and waits until the workload thread drew it.
    void drawFrame() {
        side_->displayLists().fullSync();
        side_->workloads().waitForWorkloadId(++frames_);
    }

    // The colour image's render target as R8G8B8A8 bytes, rows tightly packed: as many rows as the
    // target holds, which is as far down as the frame drew.
    std::vector<uint8_t> pixels() {
        constexpr uint32_t width = DisplayListFrame::width;
        Lumara::RenderTarget* target = shared_->renderTargetManager.get(
            Lumara::RenderTargetKey(DisplayListFrame::colorImage, width, 2, Lumara::RenderTargetKey::Color),
            true);
        EXPECT_FALSE(target->isEmpty());
        EXPECT_EQ(target->width, width);
        if (target->isEmpty() || target->width != width) return {};
        const uint32_t rows = std::min(target->height, DisplayListFrame::height);
        auto readback = readBack(target->texture.get(), width, rows, ferrin::RenderFormat::R8G8B8A8_UNORM,
                                 width * rows * 4);
        run();
        return bufferBytes(*readback, width * rows * 4);
    }

    std::unique_ptr<Lumara::RenderWorker> worker_;
    std::unique_ptr<Lumara::RenderWorker> syncWorker_;
    std::unique_ptr<Lumara::RenderWorker> textureDirect_;
    std::unique_ptr<Lumara::RenderWorker> textureCopy_;
    std::unique_ptr<Lumara::BufferUploader> drawDataUploader_;
    std::unique_ptr<Lumara::BufferUploader> vertexDataUploader_;
    std::unique_ptr<Lumara::BufferUploader> pairUploader_;
    std::unique_ptr<Lumara::ShaderCache> shaderCache_;
    std::unique_ptr<Lumara::TextureCache> textureCache_;
    std::unique_ptr<Lumara::TextureCacheSource> textures_;
    std::unique_ptr<Lumara::SharedFrameResources> shared_;
    std::unique_ptr<DisplayListFrame> side_;
    std::unique_ptr<Lumara::FrameRendering> rendering_;
    uint64_t frames_ = 0;
};

} // namespace ferrin_test
