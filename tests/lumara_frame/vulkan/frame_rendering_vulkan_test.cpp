// Frame rendering on lavapipe with validation on, driven as the renderer drives it: workloads are
// filled and uploaded as a full sync would, handed to the workload queue, and its thread draws them
// through the installed frame rendering into the shared render targets, whose pixels are read back.
// Only pixels well inside each area are checked, so that the rasteriser's edge rule does not matter.
#include "tests/lumara_frame/vulkan/no_textures.h"
#include "tests/lumara_frame/vulkan/workload_side.h"
#include "tests/lumara_shaders/vulkan/compute_pass_fixture.h"

#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/draw_call_groups.h"
#include "lumara/frame/frame_rendering.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/render_target_key.h"
#include "lumara/frame/shader_cache.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace ferrin_test {
namespace frame_rendering_vulkan_test {

constexpr std::uint32_t width = 16;
constexpr std::uint32_t height = 8;
constexpr std::uint32_t noDither = 3u << 6;
constexpr std::uint32_t fillCycle = 3u << 20;
constexpr std::uint32_t first = 0x100;
constexpr std::uint32_t second = 0x300;

using Pixel = std::array<int, 4>;
const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255}, white{255, 255, 255, 255},
    black{0, 0, 0, 255}, yellow{255, 255, 0, 255};

// (1 - 0) * PRIM + 0 for colour, PRIM alpha, both cycles; no blending, no dither.
Lumara::ShaderDescription primitiveColor() {
    Lumara::ShaderDescription d;
    const std::uint32_t a = 6, b = 8, c = 3, dd = 7, aa = 7, ab = 7, ac = 7, ad = 3;
    d.ccL = a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
    d.ccH = b << 28 | b << 24 | aa << 21 | ac << 18 | dd << 15 | ab << 12 | ad << 9 | dd << 6 | ab << 3 | ad;
    d.omH = noDither;
    d.flags = Lumara::RenderFlag::SmoothShade;
    return d;
}

// Fills a workload as the display-list side would: pairs of fills and primitive-coloured rectangles.
class WorkloadBuilder {
public:
    explicit WorkloadBuilder(Lumara::Workload& workload) : workload_(workload) {}

    WorkloadBuilder& pair(std::uint32_t address) {
        workload_.addFramebufferPair(address, 0, 2, width, 0);
        Lumara::FramebufferPair& pair = current();
        pair.rectArea = Lumara::FixedRect(0, 0, width * 4, height * 4);
        pair.colorArea = pair.rectArea;
        pair.colorChanged = true;
        pair.addProjection(0, Lumara::Projection::Rectangle);
        return *this;
    }

    WorkloadBuilder& fill(std::uint32_t color) {
        Lumara::DrawCall call = newCall(Lumara::FixedRect(0, 0, width * 4, height * 4));
        call.otherModeH = fillCycle;
        call.shaderDescription.omH = fillCycle;
        call.fillColor = color;
        return add(call, {0, 0, 0, 0});
    }

    // A rectangle over the quarter-pixel rectangle.
    WorkloadBuilder& rectangle(const Lumara::FixedRect& rect, const Pixel& color) {
        Lumara::DrawCall call = newCall(rect);
        call.shaderDescription = primitiveColor();
        call.otherModeH = call.shaderDescription.omH;
        call.rawFaceIndexStart = static_cast<std::uint32_t>(workload_.rectPositions.size() / 4);
        const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, -1}};
        for (const auto& corner : corners) {
            workload_.rectPositions.insert(workload_.rectPositions.end(), {corner[0], corner[1], 0.0f, 1.0f});
            workload_.rectTexcoords.insert(workload_.rectTexcoords.end(), {0.0f, 0.0f});
            workload_.rectColors.insert(workload_.rectColors.end(), {0.0f, 0.0f, 0.0f, 0.0f});
        }
        return add(call, {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, 1.0f});
    }

private:
    Lumara::FramebufferPair& current() { return workload_.framebufferPairs[workload_.currentFramebufferPairIndex()]; }

    Lumara::DrawCall newCall(const Lumara::FixedRect& rect) {
        Lumara::DrawCall call;
        call.index = workload_.drawCallCount++;
        call.triangleCount = 2;
        call.rect = rect;
        call.scissor = Lumara::FixedRect(0, 0, width * 4, height * 4);
        call.rectHorizontalOrigin = call.rectVerticalOrigin = 2048;
        call.scissorHorizontalOrigin = call.scissorVerticalOrigin = 2048;
        return call;
    }

    WorkloadBuilder& add(const Lumara::DrawCall& call, const std::array<float, 4>& color) {
        Lumara::RDPParams params{};
        std::memcpy(params.primColor, color.data(), sizeof(params.primColor));
        workload_.rdpParams.push_back(params);
        workload_.shaderDescriptions.push_back(call.shaderDescription);
        current().addDrawCall(call);
        return *this;
    }

    Lumara::Workload& workload_;
};

class FrameRenderingVulkanTest : public ComputePassTest {
protected:
    void SetUp() override {
        ComputePassTest::SetUp();
        worker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Workload Graphics",
                                                         ferrin::RenderCommandListType::DIRECT);
        uploadWorker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Framebuffer Graphics",
                                                               ferrin::RenderCommandListType::DIRECT);
        for (auto* uploader : {&drawDataUploader_, &transformUploader_, &pairUploader_}) {
            *uploader = std::make_unique<Lumara::BufferUploader>(device_.get());
        }
        shaderCache_ = readyShaderCache(device_.get(), *library_);
        shared_ = validSharedResources();
        queue_ = std::make_unique<Lumara::WorkloadQueue>();
        rendering_ = std::make_unique<Lumara::FrameRendering>(worker_.get(), library_.get(), &textures_);
        rendering_->install(*queue_);
        setupWorkloadQueue(*queue_, device_.get(), worker_.get(), pairUploader_.get(), shared_.get(),
                           shaderCache_.get());
    }

    void TearDown() override {
        queue_->stop();
        queue_.reset();
        rendering_.reset();
        shared_.reset();
        shaderCache_.reset();
        pairUploader_.reset();
        transformUploader_.reset();
        drawDataUploader_.reset();
        uploadWorker_.reset();
        worker_.reset();
        ComputePassTest::TearDown();
    }

    // What the full sync does with a filled write slot: its draw data uploaded, then handed over;
    // returns once the workload's frame was drawn.
    void handOver(std::uint64_t id, std::int32_t lastPair = -1) {
        Lumara::Workload& workload = queue_->writeSlot();
        workload.nativeWidth = width;
        workload.nativeHeight = height;
        workload.inspectorView.lastPair = lastPair;
        workload.id = id;
        workload.presentId = id;
        workload.rdpTiles.assign(1, Lumara::RDPTile{});
        workload.updateDrawDataRanges();
        workload.uploadDrawData(uploadWorker_.get(), drawDataUploader_.get());
        workload.uploadTransformData(uploadWorker_.get(), transformUploader_.get());
        workload.createDrawBuffers(uploadWorker_.get());
        workload.commitDrawDataRanges();
        uploadWorker_->commandList->begin();
        for (auto* uploader : {drawDataUploader_.get(), transformUploader_.get()}) {
            uploader->commandListBeforeBarriers(uploadWorker_.get());
            uploader->commandListCopyResources(uploadWorker_.get());
            uploader->commandListAfterBarriers(uploadWorker_.get());
        }
        uploadWorker_->commandList->end();
        drawDataUploader_->wait();
        transformUploader_->wait();
        uploadWorker_->execute();
        uploadWorker_->wait();
        queue_->advanceWriteCursor();
        queue_->waitForWorkloadId(id);
        queue_->writeSlot().reset(id);
    }

    Lumara::RenderTarget* colorTarget(std::uint32_t address) {
        return shared_->renderTargetManager.get(Lumara::RenderTargetKey(address, width, 2, Lumara::RenderTargetKey::Color),
                                                true);
    }

    std::vector<std::uint8_t> pixels(std::uint32_t address) {
        Lumara::RenderTarget* target = colorTarget(address);
        EXPECT_FALSE(target->isEmpty());
        if (target->isEmpty()) return {};
        auto readback = readBack(target->texture.get(), width, height, ferrin::RenderFormat::R8G8B8A8_UNORM,
                                 width * height * 4);
        run();
        return bufferBytes(*readback, width * height * 4);
    }

    // What the application does when the anti-aliasing changes, with the queue between workloads: the
    // passes and pipelines made for the new count, then every shared target and what refers to it gone.
    void useSamples(std::uint32_t count) {
        queue_->barrier();
        Lumara::Multisampling multisampling;
        multisampling.sampleCount = count; // lavapipe places the samples itself
        library_->setupMultisamplingShaders(*interface_, *device_, multisampling);
        shaderCache_->discardPendingAndWait();
        shaderCache_->clearCompiled();
        shaderCache_->setup(device_.get(), ferrin::RenderShaderFormat::SPIRV, *library_, multisampling);
        shaderCache_->waitForUberPipelines();
        std::scoped_lock locks(shared_->showMutex, shared_->presentMutex, shared_->targetsMutex);
        queue_->updateMultisampling();
        shared_->renderTargetManager.destroyTargets();
        shared_->interpolationTargets.clear();
        shared_->renderTargetManager.setMultisampling(multisampling);
    }

    // The single-sampled image of a target, resolved first when it is multisampled.
    std::vector<std::uint8_t> resolvedPixels(Lumara::RenderTarget* target) {
        EXPECT_FALSE(target->isEmpty());
        if (target->isEmpty()) return {};
        if (target->isMultisampled()) {
            Lumara::RenderWorkerExecution execution(worker_.get());
            target->markDirty();
            target->resolve(worker_.get(), *library_);
        }
        auto readback = readBack(target->getTexture(), width, height, ferrin::RenderFormat::R8G8B8A8_UNORM,
                                 width * height * 4);
        run();
        return bufferBytes(*readback, width * height * 4);
    }

    static Pixel pixel(const std::vector<std::uint8_t>& image, std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = &image[(y * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<Lumara::RenderWorker> worker_;
    std::unique_ptr<Lumara::RenderWorker> uploadWorker_;
    std::unique_ptr<Lumara::BufferUploader> drawDataUploader_;
    std::unique_ptr<Lumara::BufferUploader> transformUploader_;
    std::unique_ptr<Lumara::BufferUploader> pairUploader_;
    std::unique_ptr<Lumara::ShaderCache> shaderCache_;
    std::unique_ptr<Lumara::SharedFrameResources> shared_;
    NoTextures textures_;
    std::unique_ptr<Lumara::FrameRendering> rendering_;
    std::unique_ptr<Lumara::WorkloadQueue> queue_;
};

// A workload of two pairs in two framebuffers, then one whose inspector view stops after its first
// pair: only that pair is drawn again, the other framebuffer keeps the first frame's image.
TEST_F(FrameRenderingVulkanTest, TheWorkloadThreadDrawsEveryPairIntoItsFramebuffersTarget) {
    WorkloadBuilder(queue_->writeSlot())
        .pair(first)
        .fill(0x07C1)                                               // green, 5-5-5-1
        .rectangle(Lumara::FixedRect(0, 0, 24, 32), red)            // x 0-6, every row
        .rectangle(Lumara::FixedRect(40, 0, 64, 16), blue)          // x 10-16, rows 0-4
        .pair(second)
        .fill(0xFFFF)                                               // white
        .rectangle(Lumara::FixedRect(16, 8, 48, 24), black);        // x 4-12, rows 2-6
    handOver(1);

    std::vector<std::uint8_t> a = pixels(first);
    const std::vector<std::uint8_t> b = pixels(second);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    for (std::uint32_t x = 1; x < 5; ++x) EXPECT_EQ(pixel(a, x, 4), red) << x;
    EXPECT_EQ(pixel(a, 8, 4), green);
    EXPECT_EQ(pixel(a, 13, 1), blue);
    EXPECT_EQ(pixel(a, 13, 6), green);
    for (std::uint32_t x = 5; x < 11; ++x) EXPECT_EQ(pixel(b, x, 4), black) << x;
    EXPECT_EQ(pixel(b, 1, 1), white);
    EXPECT_EQ(pixel(b, 14, 6), white);

    const Lumara::Framebuffer* framebuffer = shared_->framebufferManager.find(first);
    ASSERT_NE(framebuffer, nullptr);
    EXPECT_EQ(framebuffer->drawnType, Lumara::Framebuffer::DrawnAsColor);
    EXPECT_EQ(framebuffer->drawnArea, Lumara::FixedRect(0, 0, width * 4, height * 4));
    EXPECT_EQ(framebuffer->uploadedRows, height);
    EXPECT_EQ(textures_.holds, 0) << "the frame let the textures go";

    WorkloadBuilder(queue_->writeSlot())
        .pair(first)
        .fill(0xF801)                                               // red
        .rectangle(Lumara::FixedRect(0, 16, 24, 32), yellow)        // x 0-6, rows 4-8
        .pair(second)
        .fill(0x0001);                                              // black, never drawn
    handOver(2, 0);

    a = pixels(first);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(pixel(a, 8, 2), red);
    EXPECT_EQ(pixel(a, 2, 6), yellow);
    EXPECT_EQ(pixels(second), b) << "the pair after the inspector's last was not drawn";
    EXPECT_EQ(rendering_->skippedEntries(), 0u);
    EXPECT_TRUE(newValidationErrors().empty());
}

// An output wider than the game's picture runs the view-projection family on every frame: its
// uploader's copies are recorded into the frame and pass validation.
TEST_F(FrameRenderingVulkanTest, AWiderOutputUploadsTheAdjustedViewProjections) {
    {
        std::lock_guard lock(shared_->settingsMutex);
        shared_->userConfiguration.aspectRatio = Lumara::UserConfiguration::AspectRatio::Manual;
        shared_->userConfiguration.aspectTarget = 4.0; // twice the 16 x 8 picture's aspect
    }
    WorkloadBuilder(queue_->writeSlot()).pair(first).fill(0x07C1);
    handOver(1);
    ASSERT_FALSE(pixels(first).empty());
    EXPECT_EQ(rendering_->skippedEntries(), 0u);
    EXPECT_TRUE(newValidationErrors().empty());
}

// With a target refresh rate every workload is matched with the one before, and its frame runs the
// world-space pass after the draw-data passes: vertices under the default identity world transform
// come out where they are.
TEST_F(FrameRenderingVulkanTest, AMatchedFrameMovesItsVerticesIntoWorldSpace) {
    {
        std::lock_guard lock(shared_->settingsMutex);
        shared_->userConfiguration.refreshRate = Lumara::UserConfiguration::RefreshRate::Manual;
        shared_->userConfiguration.refreshRateTarget = 60;
    }
    const float positions[] = {1, 2, 3, -4, 5, -6, 7.5f, 0, 0.25f};
    for (std::uint64_t id : {1, 2}) {
        Lumara::Workload& workload = queue_->writeSlot();
        WorkloadBuilder(workload).pair(first).fill(0x07C1);
        for (std::uint32_t v = 0; v < 3; ++v) {
            workload.positions.insert(workload.positions.end(), &positions[3 * v], &positions[3 * v + 3]);
            workload.velocities.insert(workload.velocities.end(), {0.0f, 0.0f, 0.0f});
            workload.texcoords.insert(workload.texcoords.end(), {0.0f, 0.0f});
            workload.texcoordVelocities.insert(workload.texcoordVelocities.end(), {0.0f, 0.0f});
            workload.colors.insert(workload.colors.end(), {0, 127, 0, 255});
            workload.viewProjIndices.push_back(0);
            workload.worldIndices.push_back(0);
            workload.fogIndices.push_back(0);
            workload.lightIndices.push_back(0);
            workload.lightCounts.push_back(0);
            workload.lookAtIndices.push_back(0);
        }
        handOver(id);
    }
    Lumara::Workload& drawn = queue_->workloads()[1];
    const Lumara::Workload::OutputBuffer& world = drawn.outputBuffers[Lumara::Workload::WorldPositions];
    ASSERT_EQ(world.written, 48u);
    auto readback = readBack(world.buffer.get(), 48);
    run();
    float gpu[12];
    std::memcpy(gpu, bufferBytes(*readback, sizeof(gpu)).data(), sizeof(gpu));
    for (std::uint32_t v = 0; v < 3; ++v) {
        for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(gpu[4 * v + i], positions[3 * v + i]) << v << " " << i;
    }
    EXPECT_EQ(rendering_->skippedEntries(), 0u);
    EXPECT_TRUE(newValidationErrors().empty());
}

// The shared targets go between two frames, as a new window size, resolution or sample count makes
// them go: the second frame draws into new targets without touching what referred to the old ones.
TEST_F(FrameRenderingVulkanTest, TargetsDestroyedBetweenFramesAreMadeAgain) {
    struct Case {
        const char* name;
        std::uint32_t samples; // 0: the settings invalidate the targets, the workload thread drops them
    };
    std::uint64_t id = 0;
    for (const Case& c : {Case{"settings", 0}, Case{"one sample", 1}, Case{"four samples", 4}}) {
        SCOPED_TRACE(c.name);
        WorkloadBuilder(queue_->writeSlot()).pair(first).fill(0x07C1).pair(second).fill(0xFFFF);
        handOver(++id);
        ASSERT_FALSE(pixels(first).empty());
        if (c.samples == 0) {
            std::lock_guard lock(shared_->settingsMutex);
            shared_->targetsInvalid = true;
        } else {
            useSamples(c.samples);
        }
        WorkloadBuilder(queue_->writeSlot())
            .pair(first)
            .fill(0xF801)
            .rectangle(Lumara::FixedRect(0, 16, 24, 32), yellow)
            .pair(second)
            .fill(0x0001);
        handOver(++id);
        const std::vector<std::uint8_t> a = resolvedPixels(colorTarget(first));
        const std::vector<std::uint8_t> b = resolvedPixels(colorTarget(second));
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(pixel(a, 8, 2), red);
        EXPECT_EQ(pixel(a, 2, 6), yellow);
        EXPECT_EQ(pixel(b, 8, 4), black);
        EXPECT_EQ(colorTarget(first)->multisampling.sampleCount, std::max(1u, c.samples));
        EXPECT_TRUE(newValidationErrors().empty());
        useSamples(1);
    }
}

// A specialised pipeline's first draw may be a compile in the driver: until a first picture is on
// screen every draw takes the ubershader, though the draw's specialised shader is ready. A hidden
// window waits for no picture, and once one was presented the specialised shader draws.
TEST_F(FrameRenderingVulkanTest, DrawsTakeTheUbershaderUntilAFirstPictureIsPresented) {
    Lumara::PresentQueue presents;
    presents.setProcessedPresentId(3); // the presents the three workloads follow
    queue_->stop();
    queue_ = std::make_unique<Lumara::WorkloadQueue>();
    rendering_->install(*queue_);
    setupWorkloadQueue(*queue_, device_.get(), worker_.get(), pairUploader_.get(), shared_.get(), shaderCache_.get(),
                       &presents);

    const Lumara::ShaderDescription description = primitiveColor();
    shaderCache_->submit(description);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (shaderCache_->getRasterShader(description) == nullptr &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const Lumara::RasterShader* specialised = shaderCache_->getRasterShader(description);
    ASSERT_NE(specialised, nullptr) << "the specialised shader was never built";
    ferrin::RenderPipeline* uber = shaderCache_->pipelineFor(description, true);

    struct Case {
        const char* name;
        bool toWindow;
        std::uint64_t presented;
        ferrin::RenderPipeline* expected;
    };
    const Case cases[] = {
        {"nothing presented yet", true, 0, uber},
        {"a hidden window", false, 0, specialised->pipeline()},
        {"after the first present", true, 1, specialised->pipeline()},
    };
    std::uint64_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presents.presentToWindow = c.toWindow;
        presents.framesPresented = c.presented;
        WorkloadBuilder(queue_->writeSlot()).pair(first).rectangle(Lumara::FixedRect(0, 0, 24, 32), red);
        handOver(++id);
        std::vector<ferrin::RenderPipeline*> drawn;
        for (const auto& instruction : rendering_->renderer().instructions()) {
            if (instruction.pipeline != nullptr) drawn.push_back(instruction.pipeline);
        }
        EXPECT_EQ(drawn, std::vector<ferrin::RenderPipeline*>{c.expected});
        EXPECT_EQ(pixel(pixels(first), 2, 4), red);
    }
    queue_->stop();
    EXPECT_TRUE(newValidationErrors().empty());
}

// An interpolated frame of a multisampled picture: the displayed framebuffer's target is resolved into
// the series' extra-frame target, which has one sample.
TEST_F(FrameRenderingVulkanTest, AMultisampledFrameIsResolvedIntoItsSingleSampledInterpolationTarget) {
    useSamples(4);
    WorkloadBuilder(queue_->writeSlot()).pair(first).fill(0x07C1).rectangle(Lumara::FixedRect(0, 0, 24, 32), red);
    handOver(1);
    queue_->barrier();

    Lumara::DrawCallGroupSet groups;
    groups.workloadSlots = {0};
    const Lumara::FrameParameters parameters;
    Lumara::WorkloadQueue::FrameRequest request;
    request.currentGroups = &groups;
    request.parameters = &parameters;
    request.targetKey = Lumara::RenderTargetKey(first, width, 2, Lumara::RenderTargetKey::Color);
    request.targetPairIndex = 0;
    request.interpolationTarget = 0;
    request.targetCount = 1;
    rendering_->renderFrame(*queue_, request);

    ASSERT_EQ(shared_->interpolationTargets.size(), 1u);
    Lumara::RenderTarget* extra = shared_->interpolationTargets[0].get();
    EXPECT_EQ(extra->multisampling.sampleCount, 1u);
    EXPECT_EQ(colorTarget(first)->multisampling.sampleCount, 4u);
    const std::vector<std::uint8_t> image = resolvedPixels(extra);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(pixel(image, 2, 4), red);
    EXPECT_EQ(pixel(image, 10, 4), green);
    EXPECT_TRUE(newValidationErrors().empty());
    useSamples(1);
}

} // namespace frame_rendering_vulkan_test
} // namespace ferrin_test
