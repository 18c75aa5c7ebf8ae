// Swap chains: the choices they make from what a surface offers (tables), and on lavapipe under an X
// display, an SDL window that shows the colour presented to it, follows a resize and keeps its chain
// while it has no area.
#include "test_objects.h"
#include "vulkan_harness.h"

#include "ferrin/render_command_list.h"
#include "ferrin/render_command_queue.h"
#include "ferrin/render_framebuffer.h"
#include "ferrin/render_sync.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/swap_chain.h"
#include "ferrin/vulkan/swap_chain_rules.h"
#include "platform/process.h"
#include "platform/x11_window.h"
#include "tests/host/private_display.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <thread>

namespace ferrin_test {
namespace swap_chain_test {

namespace RenderBarrierStage = ferrin::RenderBarrierStage;
using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;

TEST(SwapChainRules, ImageCountsAreClampedToTheSurfacesRange) {
    struct Case {
        std::uint32_t requested, minimum, maximum, expected;
    };
    for (const Case& c : {Case{3, 2, 0, 2}, Case{3, 2, 8, 3}, Case{1, 2, 8, 2}, Case{9, 2, 8, 8}}) {
        EXPECT_EQ(ferrin::clampImageCount(c.requested, c.minimum, c.maximum), c.expected)
            << c.requested << " in " << c.minimum << ".." << c.maximum;
    }
}

TEST(SwapChainRules, VsyncOffNeedsAnImmediateMode) {
    EXPECT_EQ(ferrin::requestedPresentMode(true, true), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(ferrin::requestedPresentMode(false, false), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(ferrin::requestedPresentMode(false, true), VK_PRESENT_MODE_IMMEDIATE_KHR);
}

TEST(SwapChainRules, PresentWaitsKeepTheLatencyAndRefreshRatesRound) {
    // With a latency of 2 the fifth present is followed by a wait for present 4.
    EXPECT_EQ(ferrin::presentWaitTarget(5, 2), std::optional<std::uint64_t>(4));
    EXPECT_EQ(ferrin::presentWaitTarget(1, 2), std::nullopt);
    EXPECT_EQ(ferrin::presentWaitTarget(0, 1), std::nullopt); // no ids: presents without waiting
    EXPECT_EQ(ferrin::presentWaitTarget(3, 0), std::nullopt);
    EXPECT_EQ(ferrin::refreshRateFromDuration(16'666'667), 60u);
    EXPECT_EQ(ferrin::refreshRateFromDuration(6'944'444), 144u);
    EXPECT_EQ(ferrin::refreshRateFromDuration(0), 0u);
}

TEST(SwapChainRules, ChoicesThatFindNothingSayWhy) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ferrin::chooseCompositeAlpha(VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR | VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR),
              VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR);
    EXPECT_EQ(ferrin::chooseCompositeAlpha(VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR),
              VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    EXPECT_EQ(ferrin::chooseCompositeAlpha(VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No known supported alpha compositing mode\n");

    const VkSurfaceFormatKHR formats[] = {{VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
                                          {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT},
                                          {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}};
    const std::optional<VkSurfaceFormatKHR> chosen = ferrin::chooseSurfaceFormat(formats, VK_FORMAT_B8G8R8A8_UNORM);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->colorSpace, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT) << "the first of the format";
    testing::internal::CaptureStderr();
    EXPECT_EQ(ferrin::chooseSurfaceFormat(formats, VK_FORMAT_R16G16B16A16_SFLOAT), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No compatible surface formats were found.\n");

    EXPECT_EQ(ferrin::acceptedImageCount(4, 3), std::optional<std::uint32_t>(4));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ferrin::acceptedImageCount(2, 3), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Image count differs from the texture count.\n");
}

TEST_F(VulkanTest, AHeadlessInterfaceMakesNoSwapChain) {
    auto queue = device_->createCommandQueue(ferrin::RenderCommandListType::DIRECT);
    ferrin::RenderSwapChainDesc desc;
    desc.renderWindow = {0x400001};
    desc.format = RenderFormat::B8G8R8A8_UNORM;
    testing::internal::CaptureStderr();
    EXPECT_EQ(queue->createSwapChain(desc), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vkCreateXlibSurfaceKHR failed with error code 0xFFFFFFF9.\n");
}

// A swap chain on an SDL window of this process, and what one frame of a solid colour takes.
class SwapChainTest : public VulkanTest {
protected:
    ferrin::VulkanWindowing windowing() const override { return ferrin::VulkanWindowing::Xlib; }

    void SetUp() override {
        // The window's pixels are read back from the screen: on the display the tests share, another
        // test's window may lie over this one.
        ASSERT_FALSE(display_.name().empty()) << "Xvfb did not start (tools/setup.sh installs it)";
        ::setenv("DISPLAY", display_.name().c_str(), 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0 || std::string(SDL_GetCurrentVideoDriver()) != "x11") {
            GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb): " << SDL_GetError();
        }
        VulkanTest::SetUp();
        if (HasFatalFailure()) return;
        window_ = SDL_CreateWindow("swap chain", 0, 0, 64, 48, SDL_WINDOW_SHOWN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        windowId_ = zanth::platform::x11WindowOf(window_);
        ASSERT_NE(windowId_, 0u);
        queue_ = device_->createCommandQueue(ferrin::RenderCommandListType::DIRECT);
        list_ = queue_->createCommandList();
        fence_ = device_->createCommandFence();
        acquired_ = device_->createCommandSemaphore();
        ferrin::RenderSwapChainDesc desc;
        desc.renderWindow = {windowId_};
        desc.format = RenderFormat::B8G8R8A8_UNORM;
        desc.textureCount = 3;
        swapChain_ = queue_->createSwapChain(desc);
        ASSERT_NE(swapChain_, nullptr);
    }

    void TearDown() override {
        waitIdle();
        framebuffers_.clear();
        rendered_.clear();
        swapChain_.reset();
        acquired_.reset();
        fence_.reset();
        list_.reset();
        queue_.reset();
        if (window_) SDL_DestroyWindow(window_);
        VulkanTest::TearDown();
        SDL_Quit();
    }

    // Resizes the chain and makes a framebuffer and a render-finished semaphore per image.
    bool resize() {
        waitIdle();
        framebuffers_.clear();
        if (!swapChain_->resize()) return false;
        rendered_.clear();
        for (std::uint32_t i = 0; i < swapChain_->getTextureCount(); ++i) {
            const ferrin::RenderTexture* attachments[] = {swapChain_->getTexture(i)};
            ferrin::RenderFramebufferDesc desc;
            desc.colorAttachments = attachments;
            desc.colorAttachmentsCount = 1;
            framebuffers_.push_back(device_->createFramebuffer(desc));
            rendered_.push_back(device_->createCommandSemaphore());
        }
        return true;
    }

    // The last present's wait on its semaphore and its use of the images are done.
    void waitIdle() {
        if (device_) vkDeviceWaitIdle(static_cast<ferrin::VulkanDevice&>(*device_).vk());
    }

    // Acquires an image, clears it to the colour and presents it.
    void presentFrame(ferrin::RenderColor colour) {
        std::uint32_t index = 0;
        ASSERT_TRUE(swapChain_->acquireTexture(acquired_.get(), &index));
        ferrin::RenderTexture* texture = swapChain_->getTexture(index);
        list_->begin();
        const ferrin::RenderTextureBarrier toTarget{texture, RenderTextureLayout::COLOR_WRITE};
        list_->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toTarget, 1);
        list_->setFramebuffer(framebuffers_[index].get());
        list_->clearColor(0, colour, nullptr, 0);
        const ferrin::RenderTextureBarrier toPresent{texture, RenderTextureLayout::PRESENT};
        list_->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toPresent, 1);
        list_->end();
        const ferrin::RenderCommandList* lists[] = {list_.get()};
        ferrin::RenderCommandSemaphore* waits[] = {acquired_.get()};
        ferrin::RenderCommandSemaphore* signals[] = {rendered_[index].get()};
        queue_->executeCommandLists(lists, 1, waits, 1, signals, 1, fence_.get());
        EXPECT_TRUE(swapChain_->present(index, signals, 1));
        queue_->waitForCommandFence(fence_.get());
    }

    // Lets SDL and the X server catch up until the chain sees a new window size, however long a busy
    // machine takes; the limit only keeps a size that never comes from hanging the suite.
    bool awaitNeedsResize() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (;;) {
            SDL_PumpEvents();
            if (swapChain_->needsResize()) return true;
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The colour of one pixel of the window as ImageMagick reads it from the X server, "#RRGGBB".
    std::string windowPixel(int x, int y) {
        char id[32];
        std::snprintf(id, sizeof(id), "0x%llx", static_cast<unsigned long long>(windowId_));
        zanth::platform::ChildProcess import;
        std::string error;
        const std::string crop = "1x1+" + std::to_string(x) + "+" + std::to_string(y);
        if (!import.start({"import", "-window", id, "-crop", crop, "-depth", "8", "txt:-"},
                          {zanth::platform::ChildOutput::Kind::capture, {}}, error)) {
            ADD_FAILURE() << "import cannot start (tools/setup.sh installs imagemagick): " << error;
            return "";
        }
        EXPECT_EQ(import.wait(), 0) << import.output();
        // "# ImageMagick pixel enumeration: ..." and then "0,0: (255,0,255)  #FF00FF  magenta".
        const std::string& text = import.output();
        const std::size_t hash = text.find("  #");
        return hash == std::string::npos ? text : text.substr(hash + 2, 7);
    }

    // The pixel once the window shows the expected colour: the platform hands a presented image to the
    // X server on a thread of its own, so the last frame may still be on its way, however long a busy
    // machine takes. The last look is answered; the limit only keeps a colour that never comes from
    // hanging the suite.
    std::string shownPixel(int x, int y, const std::string& expected) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        std::string seen = windowPixel(x, y);
        while (seen != expected && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            seen = windowPixel(x, y);
        }
        return seen;
    }

    const zanth_test::PrivateDisplay display_;
    SDL_Window* window_ = nullptr;
    std::uint64_t windowId_ = 0;
    std::unique_ptr<ferrin::RenderCommandQueue> queue_;
    std::unique_ptr<ferrin::RenderCommandList> list_;
    std::unique_ptr<ferrin::RenderCommandFence> fence_;
    std::unique_ptr<ferrin::RenderCommandSemaphore> acquired_;
    std::vector<std::unique_ptr<ferrin::RenderCommandSemaphore>> rendered_;
    std::unique_ptr<ferrin::RenderSwapChain> swapChain_;
    std::vector<std::unique_ptr<ferrin::RenderFramebuffer>> framebuffers_;
};

TEST_F(SwapChainTest, TheWindowShowsThePresentedColour) {
    EXPECT_TRUE(swapChain_->needsResize()) << "no chain before the first resize";
    EXPECT_TRUE(swapChain_->isEmpty());
    ASSERT_TRUE(resize());
    EXPECT_FALSE(swapChain_->needsResize());
    EXPECT_EQ(swapChain_->getWidth(), 64u);
    EXPECT_EQ(swapChain_->getHeight(), 48u);
    EXPECT_GE(swapChain_->getTextureCount(), 2u);
    EXPECT_TRUE(swapChain_->isVsyncEnabled());
    EXPECT_EQ(swapChain_->getWindow().window, windowId_);
    for (int frame = 0; frame < 10; ++frame) presentFrame({1.0f, 0.0f, 1.0f, 1.0f});
    swapChain_->wait();
    EXPECT_EQ(shownPixel(32, 24, "#FF00FF"), "#FF00FF");
    EXPECT_EQ(shownPixel(0, 47, "#FF00FF"), "#FF00FF");
}

TEST_F(SwapChainTest, AResizedWindowGetsANewChainAndAHiddenOneKeepsTheOld) {
    ASSERT_TRUE(resize());
    presentFrame({0.0f, 1.0f, 0.0f, 1.0f});
    SDL_SetWindowSize(window_, 80, 60);
    ASSERT_TRUE(awaitNeedsResize());
    ASSERT_TRUE(resize());
    EXPECT_EQ(swapChain_->getWidth(), 80u);
    EXPECT_EQ(swapChain_->getHeight(), 60u);
    presentFrame({0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(shownPixel(79, 59, "#00FF00"), "#00FF00");

    // A window with no area (hidden here; minimised alike) keeps the chain it had.
    const VkSwapchainKHR before = static_cast<ferrin::VulkanSwapChain&>(*swapChain_).vk();
    SDL_HideWindow(window_);
    ASSERT_TRUE(awaitNeedsResize());
    EXPECT_FALSE(swapChain_->resize());
    EXPECT_TRUE(swapChain_->isEmpty());
    EXPECT_EQ(static_cast<ferrin::VulkanSwapChain&>(*swapChain_).vk(), before);
    SDL_ShowWindow(window_);
    ASSERT_TRUE(awaitNeedsResize());
    ASSERT_TRUE(resize());
    EXPECT_FALSE(swapChain_->isEmpty());
    presentFrame({0.0f, 0.0f, 1.0f, 1.0f});
}

TEST_F(SwapChainTest, VsyncOffTakesEffectAtTheNextResize) {
    ASSERT_TRUE(resize());
    auto& chain = static_cast<ferrin::VulkanSwapChain&>(*swapChain_);
    swapChain_->setVsyncEnabled(false);
    if (chain.requestedPresentMode() == VK_PRESENT_MODE_FIFO_KHR) {
        // The surface has no immediate mode: nothing changes.
        EXPECT_FALSE(swapChain_->needsResize());
        return;
    }
    EXPECT_TRUE(swapChain_->needsResize());
    EXPECT_TRUE(swapChain_->isVsyncEnabled()) << "still the old mode";
    ASSERT_TRUE(resize());
    EXPECT_FALSE(swapChain_->isVsyncEnabled());
    EXPECT_FALSE(swapChain_->needsResize());
    presentFrame({1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(swapChain_->getRefreshRate(), 0u) << "lavapipe has no display timing";
}

} // namespace swap_chain_test
} // namespace ferrin_test
