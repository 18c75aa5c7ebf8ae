// The present thread on lavapipe with validation on, presenting to an SDL window of its own under
// the X display: sixty presents of a rendered framebuffer through each filter, the swap chain sized
// from the window on the first present, and captures every twentieth frame whose pixels are the
// image's 5-bit colours doubled, centred and raised to the video interface's gamma, computed by hand,
// or without gamma ImageMagick's point scaling (Nearest) and, within a small error, triangle scaling
// (Linear) of the same image; a present that carries the CPU's writes into the shown framebuffer
// shows them; an image no framebuffer covers is shown from guest memory; and an anti-aliasing change
// while the menus show the frame again races with nothing.
#include "tests/ferrin/vulkan/test_objects.h"
#include "tests/ferrin/vulkan/vulkan_harness.h"

#include "ferrin/render_command_queue.h"
#include "lumara/app/application_window.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/shaders/shader_library.h"
#include "platform/process.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ferrin_test {
namespace present_queue_vulkan_test {

using Lumara::PresentQueue;
using Lumara::RenderTargetKey;
using Lumara::UserConfiguration;

constexpr uint32_t shownAddress = 0x100000;
// The framebuffer's 320 x 240 at scale 1/8: a 40 x 30 image, doubled and centred in 100 x 60.
constexpr uint32_t imageWidth = 40, imageHeight = 30, captureWidth = 100, captureHeight = 60, left = 10;

std::uint8_t widen5(std::uint32_t c) {
    return static_cast<std::uint8_t>((c << 3) | (c >> 2));
}

std::uint8_t pattern(std::uint32_t x, std::uint32_t y, int c) {
    return widen5((x * 3 + y * 5 + std::uint32_t(c) * 11) & 31);
}

std::uint8_t flat(std::uint32_t, std::uint32_t, int c) {
    static constexpr std::uint32_t colour[3] = {21, 9, 30};
    return widen5(colour[c]);
}

std::uint8_t withGamma(std::uint8_t value) {
    return static_cast<std::uint8_t>(std::lround(255.0 * std::pow(value / 255.0, double(0.45454544f))));
}

Lumara::VI registers(bool gamma) {
    Lumara::VI vi;
    vi.status = 2 | (gamma ? 8u : 0u); // 16-bit
    vi.origin = shownAddress + 640;
    vi.width = 320;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

class PresentQueueVulkanTest : public VulkanTest {
protected:
    ferrin::VulkanWindowing windowing() const override { return ferrin::VulkanWindowing::Xlib; }

    void SetUp() override {
        if (SDL_Init(SDL_INIT_VIDEO) != 0 || std::string(SDL_GetCurrentVideoDriver()) != "x11") {
            GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb): " << SDL_GetError();
        }
        VulkanTest::SetUp();
        if (HasFatalFailure()) return;
        window_ = std::make_unique<Lumara::ApplicationWindow>();
        ASSERT_TRUE(window_->create("present", nullptr));
        SDL_SetWindowSize(window_->sdlWindow(), 64, 48);
        library_ = std::make_unique<Lumara::ShaderLibrary>(false, false);
        library_->setupCommonShaders(*interface_, *device_);
        library_->setupMultisamplingShaders(*interface_, *device_, Lumara::Multisampling(1, false));
        worker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Present Graphics",
                                                         ferrin::RenderCommandListType::DIRECT);
        ferrin::RenderSwapChainDesc desc;
        desc.renderWindow = window_->window();
        desc.format = ferrin::RenderFormat::B8G8R8A8_UNORM;
        desc.textureCount = 3;
        swapChain_ = worker_->commandQueue->createSwapChain(desc);
        ASSERT_NE(swapChain_, nullptr);
        shared_ = std::make_unique<Lumara::SharedFrameResources>();
        shared_->framebufferManager.get(shownAddress, 2, 320, 240);
        target_ = shared_->renderTargetManager.get(RenderTargetKey(shownAddress, 320, 2, RenderTargetKey::Color));
        target_->resolutionScale = {0.125f, 0.125f, 0.0f, 0.0f};
        worker_->commandList->begin();
        target_->resize(worker_.get(), imageWidth, imageHeight);
        worker_->commandList->end();
    }

    void TearDown() override {
        queue_.reset();
        shared_.reset();
        swapChain_.reset();
        worker_.reset();
        library_.reset();
        window_.reset();
        staging_.reset();
        VulkanTest::TearDown();
        SDL_Quit();
    }

    // Fills the framebuffer's target with the colours (only the presents' thread draws from it).
    void fillTarget(std::uint8_t (*colour)(std::uint32_t, std::uint32_t, int)) {
        std::vector<std::uint8_t> texels(imageWidth * imageHeight * 4, 255);
        for (std::uint32_t y = 0; y < imageHeight; ++y) {
            for (std::uint32_t x = 0; x < imageWidth; ++x) {
                for (int c = 0; c < 3; ++c) texels[(y * imageWidth + x) * 4 + c] = colour(x, y, c);
            }
        }
        queue_->barrier();
        staging_ = filledBuffer(*device_, texels.data(), texels.size(), ferrin::RenderBufferFlag::NONE);
        ferrin::RenderCommandList& list = *worker_->commandList;
        list.begin();
        const ferrin::RenderTextureBarrier toCopy{target_->getTexture(), ferrin::RenderTextureLayout::COPY_DEST};
        list.barriers(ferrin::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
        ferrin::RenderTextureCopyLocation destination;
        destination.texture = target_->getTexture();
        destination.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
        ferrin::RenderTextureCopyLocation source;
        source.buffer = staging_.get();
        source.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
        source.placedFootprint = {ferrin::RenderFormat::R8G8B8A8_UNORM, imageWidth, imageHeight, 1, imageWidth, 0};
        list.copyTextureRegion(destination, source, 0, 0, 0, nullptr);
        list.end();
        worker_->execute();
        worker_->wait();
    }

    void start() {
        queue_->setCaptureCallback([this](const PresentQueue::Capture& capture) {
            std::vector<std::uint8_t> pixels(capture.width * capture.height * 4);
            for (std::uint32_t y = 0; y < capture.height; ++y) {
                std::copy_n(capture.pixels + y * capture.rowPitch, capture.width * 4, pixels.data() + y * capture.width * 4);
            }
            std::lock_guard lock(capturesMutex_);
            captures_.push_back({capture.presentCount, capture.width, capture.height, capture.rowPitch,
                                 capture.presentedToWindow, std::move(pixels)});
        });
        queue_->captureInterval = 20;
        queue_->captureWidth = captureWidth;
        queue_->captureHeight = captureHeight;
        PresentQueue::Context context;
        context.window = window_.get();
        context.device = device_.get();
        context.swapChain = swapChain_.get();
        context.worker = worker_.get();
        context.sharedResources = shared_.get();
        context.shaderLibrary = library_.get();
        context.graphicsAPI = 1;
        queue_->setup(context);
    }

    // Sixty presents through the filter, each shown before the next is published.
    void presentSixty(UserConfiguration::Filtering filtering, bool gamma = true) {
        {
            std::lock_guard lock(shared_->settingsMutex);
            shared_->userConfiguration.filtering = filtering;
        }
        for (int i = 0; i < 60; ++i) {
            Lumara::Present& present = queue_->writeSlot();
            present.vi = registers(gamma);
            present.id = ++presentId_;
            queue_->advanceWriteCursor();
            queue_->waitForPresentId(presentId_);
        }
        queue_->barrier();
    }

    struct Taken {
        std::uint64_t presentCount;
        std::uint32_t width, height, rowPitch;
        bool presentedToWindow;
        std::vector<std::uint8_t> pixels; // B8G8R8A8, rows packed
    };

    // Every capture since the last call, each compared with the colours doubled into the middle.
    std::vector<std::uint64_t> checkCaptures(std::uint8_t (*colour)(std::uint32_t, std::uint32_t, int)) {
        std::lock_guard lock(capturesMutex_);
        std::vector<std::uint64_t> counts;
        for (const Taken& taken : captures_) {
            counts.push_back(taken.presentCount);
            EXPECT_EQ(taken.width, captureWidth);
            EXPECT_EQ(taken.height, captureHeight);
            EXPECT_EQ(taken.rowPitch, 512u);
            EXPECT_TRUE(taken.presentedToWindow);
            int wrong = 0;
            for (std::uint32_t y = 0; y < captureHeight; ++y) {
                for (std::uint32_t x = 0; x < captureWidth; ++x) {
                    const std::uint8_t* bgra = &taken.pixels[(y * captureWidth + x) * 4];
                    const bool inside = x >= left && x < left + 2 * imageWidth;
                    for (int c = 0; c < 3; ++c) {
                        const int expected = inside ? withGamma(colour((x - left) / 2, y / 2, c)) : 0;
                        if (std::abs(bgra[2 - c] - expected) > 1 && wrong++ < 5) {
                            ADD_FAILURE() << "capture " << taken.presentCount << " at " << x << "," << y
                                          << " channel " << c << ": " << int(bgra[2 - c]) << " for " << expected;
                        }
                    }
                    if (bgra[3] != 255 && wrong++ < 5) ADD_FAILURE() << "alpha at " << x << "," << y;
                }
            }
        }
        captures_.clear();
        return counts;
    }

    // The captures' pixels as RGB, and what ImageMagick makes of the image: scaled by the filter,
    // centred on black at the capture size.
    std::vector<std::vector<std::uint8_t>> takeRGB() {
        std::lock_guard lock(capturesMutex_);
        std::vector<std::vector<std::uint8_t>> frames;
        for (const Taken& taken : captures_) {
            std::vector<std::uint8_t> rgb;
            for (std::size_t i = 0; i < taken.pixels.size(); i += 4) {
                rgb.insert(rgb.end(), {taken.pixels[i + 2], taken.pixels[i + 1], taken.pixels[i]});
            }
            frames.push_back(std::move(rgb));
        }
        captures_.clear();
        return frames;
    }

    std::vector<std::uint8_t> imageMagickScaled(std::uint8_t (*colour)(std::uint32_t, std::uint32_t, int),
                                                const std::string& filter) {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("present-oracle-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::vector<char> source;
        for (std::uint32_t y = 0; y < imageHeight; ++y) {
            for (std::uint32_t x = 0; x < imageWidth; ++x) {
                for (int c = 0; c < 3; ++c) source.push_back(static_cast<char>(colour(x, y, c)));
            }
        }
        std::ofstream(folder / "source.rgb", std::ios::binary).write(source.data(), std::streamsize(source.size()));
        zanth::platform::ChildProcess convert;
        std::string error;
        const std::string size = std::to_string(imageWidth) + "x" + std::to_string(imageHeight);
        const std::string extent = std::to_string(captureWidth) + "x" + std::to_string(captureHeight);
        EXPECT_TRUE(convert.start({"convert", "-size", size, "-depth", "8", "rgb:" + (folder / "source.rgb").string(),
                                   "-filter", filter, "-resize", "200%", "-gravity", "center", "-background",
                                   "black", "-extent", extent, "-depth", "8", "rgb:" + (folder / "scaled.rgb").string()},
                                  {zanth::platform::ChildOutput::Kind::capture, {}}, error))
            << "ImageMagick's convert cannot start (tools/setup.sh installs imagemagick): " << error;
        EXPECT_EQ(convert.wait(), 0) << convert.output();
        std::ifstream in(folder / "scaled.rgb", std::ios::binary);
        std::vector<std::uint8_t> scaled{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::filesystem::remove_all(folder);
        return scaled;
    }

    std::unique_ptr<Lumara::ApplicationWindow> window_;
    std::unique_ptr<Lumara::ShaderLibrary> library_;
    std::unique_ptr<Lumara::RenderWorker> worker_;
    std::unique_ptr<ferrin::RenderSwapChain> swapChain_;
    std::unique_ptr<Lumara::SharedFrameResources> shared_;
    Lumara::RenderTarget* target_ = nullptr;
    std::unique_ptr<ferrin::RenderBuffer> staging_;
    std::unique_ptr<PresentQueue> queue_ = std::make_unique<PresentQueue>();
    std::uint64_t presentId_ = 0;
    std::mutex capturesMutex_;
    std::vector<Taken> captures_;
};

TEST_F(PresentQueueVulkanTest, SixtyPresentsThroughEachFilterShowTheImage) {
    start();
    fillTarget(pattern);
    presentSixty(UserConfiguration::Filtering::Nearest);
    EXPECT_EQ(checkCaptures(pattern), (std::vector<std::uint64_t>{0, 20, 40}));
    {
        std::lock_guard lock(shared_->settingsMutex);
        EXPECT_EQ(shared_->swapChainWidth, 64u) << "sized from the window on the first present";
        EXPECT_EQ(shared_->swapChainHeight, 48u);
    }

    // Without gamma, nearest filtering is ImageMagick's point scaling, pixel for pixel.
    presentSixty(UserConfiguration::Filtering::Nearest, false);
    const std::vector<std::uint8_t> expected = imageMagickScaled(pattern, "point");
    ASSERT_EQ(expected.size(), captureWidth * captureHeight * 3);
    const std::vector<std::vector<std::uint8_t>> frames = takeRGB();
    EXPECT_EQ(frames.size(), 3u);
    for (const std::vector<std::uint8_t>& frame : frames) EXPECT_TRUE(frame == expected);

    // Linear filtering is ImageMagick's triangle (bilinear) scaling but for rounding and the image's
    // outermost half pixel, where the pass repeats the edge.
    presentSixty(UserConfiguration::Filtering::Linear, false);
    const std::vector<std::uint8_t> blended = imageMagickScaled(pattern, "triangle");
    ASSERT_EQ(blended.size(), captureWidth * captureHeight * 3);
    for (const std::vector<std::uint8_t>& frame : takeRGB()) {
        double squares = 0;
        for (std::size_t i = 0; i < frame.size(); ++i) squares += std::pow(double(frame[i]) - blended[i], 2.0);
        EXPECT_LT(std::sqrt(squares / double(frame.size())), 2.0);
    }

    // A flat colour stays flat through the filters that blend.
    fillTarget(flat);
    presentSixty(UserConfiguration::Filtering::Linear);
    EXPECT_EQ(checkCaptures(flat), (std::vector<std::uint64_t>{180, 200, 220}));
    presentSixty(UserConfiguration::Filtering::AntiAliasedPixelScaling);
    EXPECT_EQ(checkCaptures(flat), (std::vector<std::uint64_t>{240, 260, 280}));
    EXPECT_EQ(queue_->framesPresented, 300u);
    EXPECT_EQ(queue_->capturesTaken, 15u);
    queue_.reset();
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(PresentQueueVulkanTest, TheCPUsWritesAPresentCarriesReachTheShownImage) {
    start();
    fillTarget(pattern);
    Lumara::Framebuffer& shown = *shared_->framebufferManager.find(shownAddress);
    shown.drawnType = Lumara::Framebuffer::DrawnAsColor;

    // The game's CPU painted the whole framebuffer one colour; the screen update uploads it into the
    // queue's pool, and the present carries the write of those changes.
    constexpr std::uint32_t painted[3] = {21, 9, 30};
    const auto pixel = static_cast<std::uint16_t>((painted[0] << 11) | (painted[1] << 6) | (painted[2] << 1) | 1);
    std::vector<std::uint8_t> rows(320 * 240 * 2);
    for (std::size_t i = 0; i < rows.size(); i += 2) std::memcpy(&rows[i], &pixel, 2);
    Lumara::FramebufferOperation write;
    write.kind = Lumara::FramebufferOperation::WriteChanges;
    write.writeChanges.address = shownAddress;
    {
        const std::unique_lock presenting = queue_->lockPresenting();
        Lumara::RenderWorkerExecution execution(worker_.get());
        Lumara::ScratchTexturePair* pair =
            shown.uploadRAMToScratchTexture(worker_.get(), queue_->operationsPool(), Lumara::RenderTarget::Color, 0,
                                            rows.data(), static_cast<std::uint32_t>(rows.size()), 0, 240, *library_);
        ASSERT_NE(pair, nullptr);
        write.writeChanges.scratchTextureId = pair->id;
    }
    {
        std::lock_guard lock(shared_->settingsMutex);
        shared_->userConfiguration.filtering = UserConfiguration::Filtering::Nearest;
    }
    for (int i = 0; i < 60; ++i) {
        Lumara::Present& present = queue_->writeSlot();
        present.vi = registers(true);
        present.id = ++presentId_;
        if (i == 0) present.framebufferOperations = {write};
        queue_->advanceWriteCursor();
        queue_->waitForPresentId(presentId_);
    }
    queue_->barrier();
    EXPECT_EQ(checkCaptures(flat), (std::vector<std::uint64_t>{0, 20, 40})) << "the painted colour, from the first";
    {
        const std::unique_lock presenting = queue_->lockPresenting();
        const Lumara::ScratchTexturePair* pair = queue_->operationsPool().find(write.writeChanges.scratchTextureId);
        ASSERT_NE(pair, nullptr);
        EXPECT_FALSE(pair->inUse) << "the present's textures are free again once it was shown";
    }
    queue_.reset();
    EXPECT_TRUE(newValidationErrors().empty());
}

// An image at an address no tracked framebuffer covers is shown from the present's copy of guest
// memory, and the copy is compared with the one before it only: presents after the first keep no more
// GPU memory.
TEST_F(PresentQueueVulkanTest, AnUncoveredImageIsShownFromItsBytesWithoutMemoryPerPresent) {
    constexpr std::uint32_t uncoveredAddress = 0x200000;
    start();
    constexpr std::uint32_t painted[3] = {21, 9, 30};
    const auto pixel = static_cast<std::uint16_t>((painted[0] << 11) | (painted[1] << 6) | (painted[2] << 1) | 1);
    std::vector<std::uint8_t> rows(320 * 240 * 2);
    for (std::size_t i = 0; i < rows.size(); i += 2) std::memcpy(&rows[i], &pixel, 2);
    {
        std::lock_guard lock(shared_->settingsMutex);
        shared_->userConfiguration.filtering = UserConfiguration::Filtering::Nearest;
    }
    std::uint64_t heldAfterFirst = 0;
    for (int i = 0; i < 60; ++i) {
        Lumara::Present& present = queue_->writeSlot();
        present.vi = registers(true);
        present.vi.origin = uncoveredAddress + 640;
        present.imageBytes = rows;
        present.id = ++presentId_;
        queue_->advanceWriteCursor();
        queue_->waitForPresentId(presentId_);
        if (i == 20) {
            queue_->barrier();
            heldAfterFirst = device_->allocatedMemoryBytes();
        }
    }
    queue_->barrier();
    EXPECT_EQ(device_->allocatedMemoryBytes(), heldAfterFirst) << "GPU memory after 21 presents and after 60";
    EXPECT_EQ(checkCaptures(flat), (std::vector<std::uint64_t>{0, 20, 40}));
    queue_.reset();
    EXPECT_TRUE(newValidationErrors().empty());
}

// While the menus are up the thread shows the last frame again on its own; an anti-aliasing change
// meanwhile sets the targets' sample count under the locks the application takes, and the thread reads
// it under them too (the thread sanitizer build tells).
TEST_F(PresentQueueVulkanTest, AMultisamplingChangeWhileTheMenusShowTheFrameAgainIsNoRace) {
    start();
    fillTarget(flat);
    presentSixty(UserConfiguration::Filtering::Nearest);
    queue_->setUIPresent(true);
    const std::uint64_t before = queue_->framesPresented.load();
    // The deadline only keeps a thread that never shows the frame again from hanging the suite.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (queue_->framesPresented.load() < before + 10 && std::chrono::steady_clock::now() < deadline) {
        {
            std::scoped_lock locks(shared_->showMutex, shared_->presentMutex, shared_->targetsMutex);
            shared_->renderTargetManager.setMultisampling(Lumara::Multisampling(1, false));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    queue_->setUIPresent(false);
    queue_->barrier();
    EXPECT_GE(queue_->framesPresented.load(), before + 10) << "the frame shown again for the menus";
    queue_.reset();
    EXPECT_TRUE(newValidationErrors().empty());
}

// The console's depth word of depth 1.0 (exponent 7, mantissa 0x7FF: 0xFFFC) read as a 5-5-5-1 colour.
std::uint8_t farDepthWord(std::uint32_t, std::uint32_t, int c) {
    return c < 2 ? widen5(31) : widen5(30);
}

// A frame the game drew into the shown framebuffer as a depth buffer: its colours live in the depth
// target, and the present refreshes the colour target from it before it shows the image.
TEST_F(PresentQueueVulkanTest, AFramebufferDrawnAsDepthIsShownFromItsDepthTarget) {
    start();
    fillTarget(pattern);
    Lumara::RenderTarget* depth =
        shared_->renderTargetManager.get(RenderTargetKey(shownAddress, 320, 2, RenderTargetKey::Depth));
    depth->resolutionScale = target_->resolutionScale;
    queue_->barrier();
    worker_->commandList->begin();
    depth->resize(worker_.get(), imageWidth, imageHeight);
    depth->clearDepth(worker_.get());
    worker_->commandList->end();
    worker_->execute();
    worker_->wait();
    shared_->framebufferManager.find(shownAddress)->drawnType = Lumara::Framebuffer::DrawnAsDepth;
    presentSixty(UserConfiguration::Filtering::Nearest);
    EXPECT_EQ(checkCaptures(farDepthWord), (std::vector<std::uint64_t>{0, 20, 40}));
    queue_.reset();
    EXPECT_TRUE(newValidationErrors().empty());
}

// A capture taller than the image's 4:3 letterboxes it: the 40 x 30 image doubled to 80 x 60 in the
// middle of 80 x 100, twenty black rows above and below, as the screenshot shows it.
TEST_F(PresentQueueVulkanTest, ATallCaptureLetterboxesTheImageBetweenBlackBands) {
    constexpr std::uint32_t tallWidth = 80, tallHeight = 100, top = 20;
    start();
    queue_->captureWidth = tallWidth;
    queue_->captureHeight = tallHeight;
    fillTarget(pattern);
    presentSixty(UserConfiguration::Filtering::Nearest, false);
    const std::vector<Taken> taken = [&] {
        std::lock_guard lock(capturesMutex_);
        return std::exchange(captures_, {});
    }();
    ASSERT_EQ(taken.size(), 3u);
    for (const Taken& frame : taken) {
        ASSERT_EQ(frame.width, tallWidth);
        ASSERT_EQ(frame.height, tallHeight);
        int wrong = 0;
        for (std::uint32_t y = 0; y < tallHeight; ++y) {
            for (std::uint32_t x = 0; x < tallWidth; ++x) {
                const std::uint8_t* bgra = &frame.pixels[(y * tallWidth + x) * 4];
                const bool inside = y >= top && y < top + 2 * imageHeight;
                for (int c = 0; c < 3; ++c) {
                    const int expected = inside ? pattern(x / 2, (y - top) / 2, c) : 0;
                    if (bgra[2 - c] != expected && wrong++ < 5) {
                        ADD_FAILURE() << "capture " << frame.presentCount << " at " << x << "," << y << " channel "
                                      << c << ": " << int(bgra[2 - c]) << " for " << expected;
                    }
                }
            }
        }
    }
    queue_.reset();
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace present_queue_vulkan_test
} // namespace ferrin_test
