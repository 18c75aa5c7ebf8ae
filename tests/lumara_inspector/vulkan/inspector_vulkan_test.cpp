// The inspector drawn by its Vulkan back end on lavapipe: a focused "Game editor" window over a cleared
// image shows the dark style's active title colour and leaves the background around it; the back end's
// result checker prints failures only.
#include "tests/ferrin/vulkan/test_objects.h"
#include "tests/ferrin/vulkan/vulkan_harness.h"

#include "ferrin/render_command_list.h"
#include "ferrin/render_command_queue.h"
#include "ferrin/render_sync.h"
#include "lumara/inspector/gizmo_drawing.h"
#include "lumara/inspector/inspector.h"
#include "lumara/inspector/inspector_vulkan_backend.h"
#include "platform/x11_window.h"

#include <SDL.h>
#include <imgui.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace inspector_vulkan_test {

using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;
namespace RenderBarrierStage = ferrin::RenderBarrierStage;

// The inspector is drawn by a real Vulkan device and judged by the pixels that come back. The
// fixture opens an X11 window and builds a queue, a command list, a fence and a swap chain on it;
// a test then creates the inspector from the device and swap chain and builds ImGui frames.
// drawOverBackground() records the inspector's last frame into an off-screen image of the same
// size and format, waits for the GPU and returns the bytes, which rgb() picks apart. Nothing is
// presented to the window. The last test needs no device and checks only the text printed for a
// result code.
constexpr std::uint32_t width = 256;
constexpr std::uint32_t height = 192;

class InspectorVulkanTest : public ferrin_test::VulkanTest {
protected:
    // The swap chain is made from an X11 window, so the device has to be set up for Xlib surfaces.
    ferrin::VulkanWindowing windowing() const override { return ferrin::VulkanWindowing::Xlib; }

    void SetUp() override {
        // The order matters: SDL gives a null driver name when video is not initialised, and a
        // std::string must not be built from null. The || stops before that when SDL_Init fails.
        if (SDL_Init(SDL_INIT_VIDEO) != 0 || std::string(SDL_GetCurrentVideoDriver()) != "x11") {
            GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb): " << SDL_GetError();
        }
        VulkanTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before device_ is used.
        if (HasFatalFailure()) return;
        window_ = SDL_CreateWindow("inspector", 0, 0, static_cast<int>(width), static_cast<int>(height),
                                   SDL_WINDOW_SHOWN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        queue_ = device_->createCommandQueue(ferrin::RenderCommandListType::DIRECT);
        list_ = queue_->createCommandList();
        fence_ = device_->createCommandFence();
        ferrin::RenderSwapChainDesc desc;
        desc.renderWindow = {zanth::platform::x11WindowOf(window_)};
        // The same format as the image in drawOverBackground(): the inspector is built for this
        // swap chain but draws into that image, so the two must agree.
        desc.format = RenderFormat::B8G8R8A8_UNORM;
        swapChain_ = queue_->createSwapChain(desc);
        ASSERT_NE(swapChain_, nullptr);
        ASSERT_TRUE(swapChain_->resize());
    }

    void TearDown() override {
        // Released from user to used: the inspector was built on the device and swap chain, the
        // swap chain came from the queue and draws to the window, and the base class comes after
        // all of them. SDL closes last.
        inspector_.reset();
        fence_.reset();
        list_.reset();
        swapChain_.reset();
        queue_.reset();
        // Still null when SetUp skipped or failed before the window was made, since gtest runs
        // TearDown in those cases too.
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        VulkanTest::TearDown();
        SDL_Quit();
    }

    // Clears an image of the swap chain's format to the demo's background, draws the inspector's last
    // frame over it as the present thread does, and reads the image back (B, G, R, A per pixel).
    std::vector<std::uint8_t> drawOverBackground() {
        ferrin_test::ColorTarget target = ferrin_test::colorTarget(*device_, width, height, RenderFormat::B8G8R8A8_UNORM);
        // Four bytes a pixel: 256 * 192 * 4 = 196608. The width is widened first so that the
        // product is computed in 64 bits.
        auto readback = ferrin_test::readbackBuffer(*device_, std::uint64_t{width} * height * 4);
        list_->begin();
        const ferrin::RenderTextureBarrier toTarget{target.texture.get(), RenderTextureLayout::COLOR_WRITE};
        // The image must be in the colour-write layout before it is cleared and drawn to.
        list_->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toTarget, 1);
        list_->setFramebuffer(target.framebuffer.get());
        // Whole 255ths, so that the 8-bit image stores exactly 72, 87 and 138 and the tests can
        // compare untouched pixels without a tolerance.
        list_->clearColor(0, {72.0f / 255.0f, 87.0f / 255.0f, 138.0f / 255.0f, 1.0f}, nullptr, 0);
        inspector_->draw(list_.get());
        const ferrin::RenderTextureBarrier toSource{target.texture.get(), RenderTextureLayout::COPY_SOURCE};
        const ferrin::RenderBufferBarrier toWrite{readback.get(), ferrin::RenderBufferAccess::WRITE};
        // Drawing has to finish and the image has to become a copy source before the copy reads
        // it.
        list_->barriers(RenderBarrierStage::COPY, &toWrite, 1, &toSource, 1);
        ferrin::RenderTextureCopyLocation destination;
        destination.buffer = readback.get();
        destination.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
        // The row length equals the image width and the offset is 0, so rows follow each other
        // without padding, as rgb() expects.
        destination.placedFootprint = {RenderFormat::B8G8R8A8_UNORM, width, height, 1, width, 0};
        ferrin::RenderTextureCopyLocation source;
        source.texture = target.texture.get();
        source.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
        list_->copyTextureRegion(destination, source, 0, 0, 0, nullptr);
        list_->barriers(RenderBarrierStage::COPY, &toWrite, 1, nullptr, 0);
        list_->end();
        const ferrin::RenderCommandList* lists[] = {list_.get()};
        queue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence_.get());
        // The bytes may be read only once the GPU has finished. The image and the buffer are also
        // locals, which must outlive the commands that use them.
        queue_->waitForCommandFence(fence_.get());
        return ferrin_test::bufferBytes(*readback, std::uint64_t{width} * height * 4);
    }

    static std::array<int, 3> rgb(const std::vector<std::uint8_t>& image, std::uint32_t x, std::uint32_t y) {
        // Pixel (160, 26) starts at byte (26 * 256 + 160) * 4 = 27264. Blue comes first in memory,
        // so red is read from two bytes further on.
        const std::size_t at = (std::size_t{y} * width + x) * 4;
        return {image[at + 2], image[at + 1], image[at]};
    }

    SDL_Window* window_ = nullptr;
    std::unique_ptr<ferrin::RenderCommandQueue> queue_;
    std::unique_ptr<ferrin::RenderCommandList> list_;
    std::unique_ptr<ferrin::RenderCommandFence> fence_;
    std::unique_ptr<ferrin::RenderSwapChain> swapChain_;
    // Created by each test and not by SetUp, so that a test decides how many frames it has seen
    // before it is drawn.
    std::unique_ptr<Lumara::Inspector> inspector_;
};

TEST_F(InspectorVulkanTest, AFocusedWindowShowsTheActiveTitleColourOverTheGame) {
    inspector_ = std::make_unique<Lumara::Inspector>(device_.get(), swapChain_.get(), 1, nullptr);
    ASSERT_TRUE(inspector_->hasRenderBackend());
    for (int frame = 0; frame < 3; ++frame) {
        inspector_->newFrame();
        // The SetNextWindow calls hold for the next Begin only, so they are repeated on each
        // frame. The window covers x 20 to 180 and y 20 to 120, which the sampled pixels below
        // depend on.
        ImGui::SetNextWindowPos(ImVec2(20.0f, 20.0f));
        ImGui::SetNextWindowSize(ImVec2(160.0f, 100.0f));
        ImGui::SetNextWindowFocus();
        ImGui::Begin("Game editor");
        ImGui::TextUnformatted("Configuration");
        ImGui::End();
        inspector_->endFrame();
    }
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, static_cast<float>(width));
    const std::vector<std::uint8_t> image = drawOverBackground();

    // TitleBgActive of the dark style, (0.16, 0.29, 0.48) in 8-bit unorm as ImGui packs it.
    const std::array<int, 3> title{41, 74, 122};
    const std::array<int, 3> background{72, 87, 138};
    // Allows a difference of 2 in each channel, for rounding on the way through the shader and the
    // blend.
    const auto near = [](std::array<int, 3> seen, std::array<int, 3> expected) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(seen[static_cast<size_t>(c)] - expected[static_cast<size_t>(c)]) > 2) return false;
        }
        return true;
    };
    // Right of the title text, inside the title bar.
    const auto titlePixel = rgb(image, 160, 26);
    EXPECT_TRUE(near(titlePixel, title)) << titlePixel[0] << "," << titlePixel[1] << "," << titlePixel[2];
    // One point above and left of the window, one below and right of it, and one just under its
    // bottom edge at y = 120.
    for (const auto& [x, y] : {std::pair{5u, 5u}, std::pair{230u, 170u}, std::pair{100u, 150u}}) {
        const auto pixel = rgb(image, x, y);
        EXPECT_TRUE(near(pixel, background)) << x << "," << y << ": " << pixel[0] << "," << pixel[1] << "," << pixel[2];
    }
}

// The gizmo layer's shapes over the game: a thick red line and a green filled sphere placed in world
// space, drawn through the view onto the image's rectangle (the whole target here, with matrices that
// leave world x and y as they are), and nothing where no shape lies.
TEST_F(InspectorVulkanTest, TheGizmoLayersShapesAreDrawnThroughTheViewOntoTheImage) {
    inspector_ = std::make_unique<Lumara::Inspector>(device_.get(), swapChain_.get(), 1, nullptr);
    Lumara::GizmoView view;
    view.size = ImVec2(static_cast<float>(width), static_cast<float>(height));
    for (int frame = 0; frame < 2; ++frame) {
        inspector_->newFrame();
        Lumara::GizmoContext& gizmos = inspector_->gizmos();
        gizmos.newFrame(Lumara::gizmoAppData(view, ImVec2(0.0f, 0.0f), false));
        // World -1 to 1 spans the image and y points up, so x = -0.5 lands on (-0.5 + 1) / 2 * 256
        // = 64 and y = 0.5 on (1 - 0.5) / 2 * 192 = 48.
        gizmos.drawLine({-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, 4.0f, {1.0f, 0.0f, 0.0f, 1.0f});
        gizmos.setColor({0.0f, 1.0f, 0.0f, 1.0f});
        gizmos.drawSphereFilled({-0.5f, -0.5f, 0.0f}, 0.1f);
        // The context only records shapes. They have to be turned into ImGui draw commands before
        // endFrame() closes the frame.
        Lumara::drawGizmoShapes(gizmos, view, *ImGui::GetBackgroundDrawList());
        inspector_->endFrame();
    }
    const std::vector<std::uint8_t> image = drawOverBackground();
    // The line from (64, 48) to (192, 48); the sphere about (64, 144) with a radius of 12.8 pixels.
    EXPECT_EQ(rgb(image, 128, 48), (std::array<int, 3>{255, 0, 0}));
    // Off the line's centre and near its left end, so both the thickness and the extent are
    // checked.
    EXPECT_EQ(rgb(image, 70, 47), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(image, 64, 144), (std::array<int, 3>{0, 255, 0}));
    // 8 right of and 6 below the centre is a distance of 10, still inside the radius of 12.8.
    EXPECT_EQ(rgb(image, 72, 150), (std::array<int, 3>{0, 255, 0}));
    // 12 pixels below the line, left of its start, 26 below the sphere's centre, and the sphere's
    // mirror position on the right, where nothing was placed.
    for (const auto& [x, y] : {std::pair{128u, 60u}, std::pair{40u, 48u}, std::pair{64u, 170u}, std::pair{192u, 144u}})
        EXPECT_EQ(rgb(image, x, y), (std::array<int, 3>{72, 87, 138})) << x << "," << y;
}

// No frame was begun or ended, so there is nothing to draw: the middle pixel keeps the clear
// colour, and tearing the inspector down must work in that state too.
TEST_F(InspectorVulkanTest, AnInspectorWithoutAFrameDrawsNothingAndClosesQuietly) {
    inspector_ = std::make_unique<Lumara::Inspector>(device_.get(), swapChain_.get(), 1, nullptr);
    const std::vector<std::uint8_t> image = drawOverBackground();
    EXPECT_EQ(rgb(image, 128, 96), (std::array<int, 3>{72, 87, 138}));
}

TEST(InspectorVulkanResults, OnlyAFailedCallIsPrinted) {
    testing::internal::CaptureStderr();
    Lumara::InspectorVulkan::checkVulkanResult(0);
    Lumara::InspectorVulkan::checkVulkanResult(-3);
    // The exact text also shows that the call with 0 printed nothing. The code is shown as
    // unsigned 32-bit hex, where -3 is 0x100000000 - 3 = 0xFFFFFFFD.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ImGui Vulkan Backend failed with error code 0xFFFFFFFD.\n");
}

} // namespace inspector_vulkan_test
