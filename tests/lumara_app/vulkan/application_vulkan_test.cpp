// The renderer application set up on lavapipe in a window of its own under the X display: the device
// it names is vulkaninfo's, frames run through its threads and its end leaves the validation layer
// quiet, an image no display list drew, or any image under the developer's F3 view, reaches the window
// from guest memory; the graphics APIs this platform lacks answer their setup results.
#include "tests/ferrin/vulkan/vulkan_harness.h"

#include "lumara/app/application.h"
#include "lumara/app/resource_budgets.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/shader_cache.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/workload_queue.h"
#include "lumara/textures/texture_cache.h"
#include "platform/process.h"

#include <SDL.h>

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace application_vulkan_test {

using Lumara::Application;
using Lumara::UserConfiguration;

class ApplicationTest : public ferrin_test::VulkanTest {
protected:
    ferrin::VulkanWindowing windowing() const override { return ferrin::VulkanWindowing::Xlib; }

    void SetUp() override {
        ferrin_test::VulkanTest::SetUp();
        if (HasFatalFailure()) return;
        if (SDL_Init(SDL_INIT_VIDEO) != 0 || std::string(SDL_GetCurrentVideoDriver()) != "x11") {
            GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb): " << SDL_GetError();
        }
        core.RDRAM = rdram.data();
        core.MI_INTR_REG = &miInterrupt;
        std::uint32_t** slots[] = {&core.VI_STATUS_REG, &core.VI_ORIGIN_REG, &core.VI_WIDTH_REG,
                                   &core.VI_INTR_REG, &core.VI_V_CURRENT_LINE_REG, &core.VI_TIMING_REG,
                                   &core.VI_V_SYNC_REG, &core.VI_H_SYNC_REG, &core.VI_LEAP_REG,
                                   &core.VI_H_START_REG, &core.VI_V_START_REG, &core.VI_V_BURST_REG,
                                   &core.VI_X_SCALE_REG, &core.VI_Y_SCALE_REG};
        for (std::size_t i = 0; i < vi.size(); ++i) *slots[i] = &vi[i];
        configuration.useDefaultUserPath = false;
        configuration.useConfigurationFile = false;
    }

    void TearDown() override {
        SDL_Quit();
        ferrin_test::VulkanTest::TearDown();
    }

    // A 320 x 240 16-bit image at the address, as the video interface registers show it.
    void showImage(std::uint32_t address) {
        vi = {0x311E, address, 320, 0x200, 0, 0x03E52239, 0x20D, 0xC15, 0x0C150C15, 0x006C02EC, 0x002501FF,
              0x000E0204, 0x200, 0x400};
    }

    // The black frame of the renderer context's dummy workload.
    static void drawBlackFrame(Lumara::State& state, std::uint32_t address) {
        state.beginDisplayListTimer();
        state.rdp->setColorImage(0, 2, 320, address);
        state.rdp->setOtherMode(0x00382C30, 0);
        state.rdp->setFillColor(0);
        state.rdp->fillRect(0, 0, 1280, 960);
        state.fullSync();
        state.endDisplayListTimer();
    }

    std::vector<std::uint8_t> rdram = std::vector<std::uint8_t>(8 << 20);
    std::uint32_t miInterrupt = 0;
    std::array<std::uint32_t, 14> vi{};
    Lumara::ApplicationCore core;
    Lumara::ApplicationConfiguration configuration;
};

std::string vulkaninfoDeviceName() {
    std::string output;
    if (zanth::platform::run_process_captured({"vulkaninfo", "--summary"}, output) != 0) return "";
    std::smatch match;
    if (!std::regex_search(output, match, std::regex("deviceName\\s*=\\s*([^\\n]*)"))) return "";
    return match[1];
}

TEST_F(ApplicationTest, SetsUpOnTheDeviceVulkaninfoNamesRunsFramesAndEndsQuietly) {
    Application application(core, configuration);
    application.userConfig.developerMode = true;
    application.userConfig.displayBuffering = UserConfiguration::DisplayBuffering::Triple;

    testing::internal::CaptureStdout();
    const std::uint32_t result = application.setup(0);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, Application::SetupSuccess) << printed;
    EXPECT_EQ(application.chosenGraphicsAPI(), static_cast<std::int32_t>(UserConfiguration::GraphicsAPI::Vulkan));
    std::smatch name;
    ASSERT_TRUE(std::regex_search(printed, name, std::regex("Device Name: ([^\\n]*)\\n"))) << printed;
    EXPECT_EQ(name[1], vulkaninfoDeviceName());
    EXPECT_TRUE(std::regex_search(printed, std::regex("Device Vendor: 0x[0-9A-F]+\\nDriver Version: 0x[0-9a-f]+\\n")))
        << printed;
    ASSERT_NE(application.swapChain, nullptr);
    EXPECT_EQ(application.swapChain->getTextureCount(), 3u);

    // The shader cache is set up with the application's multisampling, its ubershader built.
    ASSERT_NE(application.shaderCache, nullptr);
    EXPECT_NE(application.shaderCache->getUberShader(), nullptr);
    EXPECT_EQ(application.shaderCache->threadCount(), Lumara::workerCounts(application.hardwareThreads).shaderCacheFirst);
    EXPECT_EQ(application.sharedResources->renderTargetManager.multisampling().sampleCount,
              application.multisampling.sampleCount);
    EXPECT_EQ(application.sharedResources->renderTargetManager.usesHDR(), application.usesHDR);
    EXPECT_EQ(application.workloadQueue->context().shaderCache, application.shaderCache.get());
    EXPECT_EQ(application.workloadQueue->context().textureCache, application.textureCache.get());

    // Frames with screen updates between them: each hands a workload and a present over, and the
    // present thread shows them.
    showImage(0x100000);
    constexpr std::uint64_t frames = 12;
    for (std::uint64_t i = 0; i < frames; ++i) {
        drawBlackFrame(*application.state, 0x100000);
        application.updateScreen();
    }
    application.waitForIdle();
    EXPECT_EQ(application.state->workloadCounter, frames);
    EXPECT_EQ(application.workloadQueue->processedWorkloadId(), frames);
    EXPECT_GE(application.presentQueue->publishedCount(), 1u);
    EXPECT_EQ(application.presentQueue->presentedId(), application.state->presentCounter);
    EXPECT_GE(application.presentQueue->framesPresented.load(), 1u);

    // Developer mode: F1..F4 are taken, other keys pass. F3 switches the shown image to guest memory
    // and back; F4 the textures between their replacements and their own images.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    const auto showsGuestMemory = [&] { return application.presentQueue->showGuestMemory.load(); };
    const auto drawsReplacements = [&] {
        std::lock_guard lock(application.textureCache->textureMapMutex);
        return application.textureCache->textureMap.replacementsEnabled != 0;
    };
    EXPECT_FALSE(showsGuestMemory());
    EXPECT_TRUE(drawsReplacements());
    for (const bool second : {false, true}) {
        key.key.keysym.scancode = SDL_SCANCODE_F3;
        EXPECT_TRUE(application.sdlEventFilter(&key));
        EXPECT_EQ(showsGuestMemory(), !second);
        key.key.keysym.scancode = SDL_SCANCODE_F4;
        EXPECT_TRUE(application.sdlEventFilter(&key));
        EXPECT_EQ(drawsReplacements(), second);
    }
    key.key.keysym.scancode = SDL_SCANCODE_F5;
    EXPECT_FALSE(application.sdlEventFilter(&key));
    application.userConfig.developerMode = false;
    key.key.keysym.scancode = SDL_SCANCODE_F1;
    EXPECT_FALSE(application.sdlEventFilter(&key));

    application.end();
    EXPECT_EQ(application.device, nullptr);
    EXPECT_EQ(application.renderInterface, nullptr);
}

// Where no framebuffer covers the image the video interface shows, and for any image while the
// developer's F3 view is on, the present thread draws the present's copy of guest memory.
TEST_F(ApplicationTest, AnImageNoFramebufferCoversOrUnderF3IsShownFromItsRDRAMCopy) {
    // Four flat quadrants of a 320 x 240 16-bit image that no display list drew, in guest memory's
    // word order (16-bit pixel at address a lives at a ^ 2 in the host's 32-bit words).
    constexpr std::uint32_t image = 0x200000;
    constexpr std::uint32_t quadrants[4][3] = {{31, 0, 0}, {0, 31, 0}, {0, 0, 31}, {20, 10, 5}};
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            const std::uint32_t* c = quadrants[(y >= 120 ? 2 : 0) + (x >= 160 ? 1 : 0)];
            const auto pixel = static_cast<std::uint16_t>((c[0] << 11) | (c[1] << 6) | (c[2] << 1) | 1);
            std::memcpy(&rdram[(image + (y * 320 + x) * 2) ^ 2], &pixel, 2);
        }
    }

    Application application(core, configuration);
    // The frames drawn below stay on the GPU: guest memory keeps the quadrants.
    application.emulatorConfig.renderToRAM = false;
    testing::internal::CaptureStdout();
    ASSERT_EQ(application.setup(0), Application::SetupSuccess);
    testing::internal::GetCapturedStdout();
    std::mutex capturesMutex;
    std::vector<std::uint8_t> captured; // B8G8R8A8 rows, packed
    application.presentQueue->setCaptureCallback([&](const Lumara::PresentQueue::Capture& capture) {
        std::lock_guard lock(capturesMutex);
        captured.resize(std::size_t(capture.width) * capture.height * 4);
        for (std::uint32_t y = 0; y < capture.height; ++y) {
            std::memcpy(&captured[y * capture.width * 4], capture.pixels + std::size_t(y) * capture.rowPitch,
                        capture.width * 4);
        }
    });
    application.presentQueue->captureWidth = 64;
    application.presentQueue->captureHeight = 48;
    application.presentQueue->captureInterval = 1;

    // Each quadrant's middle holds its colour (black when `black`), widened to 8 bits and raised to the
    // video interface's gamma (status bit 3).
    const auto expectShown = [&](bool black, const char* what) {
        const auto expected = [](std::uint32_t c) {
            const double widened = double((c << 3) | (c >> 2));
            return int(std::lround(255.0 * std::pow(widened / 255.0, double(0.45454544f))));
        };
        std::lock_guard lock(capturesMutex);
        ASSERT_EQ(captured.size(), 64u * 48u * 4u) << what << ": the present was read back";
        for (int q = 0; q < 4; ++q) {
            const std::uint32_t x = (q % 2 == 0) ? 16 : 48;
            const std::uint32_t y = (q < 2) ? 12 : 36;
            const std::uint8_t* bgra = &captured[(y * 64 + x) * 4];
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(bgra[2 - c], black ? 0 : expected(quadrants[q][c]), 2)
                    << what << ": quadrant " << q << " channel " << c;
            }
            EXPECT_EQ(bgra[3], 255) << what;
        }
        captured.clear();
    };

    showImage(image + 320 * 2); // the origin register points one line in
    application.updateScreen();
    application.waitForIdle();
    EXPECT_EQ(application.presentQueue->presentedId(), 1u);
    expectShown(false, "uncovered");

    // A frame draws the image's framebuffer black on the GPU; each screen update after it moves the
    // current-line register, so that it publishes a present of the same image.
    drawBlackFrame(*application.state, image);
    vi[4] = 1;
    application.updateScreen();
    application.waitForIdle();
    expectShown(true, "the framebuffer drawn");
    application.processDeveloperShortcut(2); // F3
    vi[4] = 2;
    application.updateScreen();
    application.waitForIdle();
    expectShown(false, "F3 on");
    application.processDeveloperShortcut(2);
    drawBlackFrame(*application.state, image);
    vi[4] = 3;
    application.updateScreen();
    application.waitForIdle();
    expectShown(true, "F3 off, the next frame drawn");
    EXPECT_EQ(application.presentQueue->presentedId(), 4u);

    application.presentQueue->setCaptureCallback(nullptr);
    application.end();
}

TEST_F(ApplicationTest, GraphicsAPIsThisPlatformLacksAnswerTheirResults) {
    struct Case {
        UserConfiguration::GraphicsAPI api;
        std::uint32_t result;
        const char* line;
    };
    for (const Case& c : {Case{UserConfiguration::GraphicsAPI::Metal, Application::SetupGraphicsAPINotAvailable,
                               "Metal is not supported on this platform. Please select a different Graphics API.\n"},
                          Case{UserConfiguration::GraphicsAPI::D3D12, Application::SetupGraphicsInterfaceFailed,
                               "Direct3D 12 is not available on this platform.\nUnable to initialize graphics API.\n"}}) {
        Application application(core, configuration);
        application.userConfig.graphicsAPI = c.api;
        testing::internal::CaptureStderr();
        EXPECT_EQ(application.setup(0), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(application.device, nullptr);
    }
}

} // namespace application_vulkan_test
