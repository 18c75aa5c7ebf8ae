// The renderer context made by its factory on lavapipe under the X display: the renderer it sets up,
// the dummy frames and graphics tasks it runs through it, the screen updates it counts, with presenting
// on or off and the present counters they copy, the configuration changes it hands on, full screen as
// Alt+Return and the menu switch it, and the results of the graphics APIs this platform lacks.
#include "tests/ferrin/vulkan/vulkan_harness.h"
#include "tests/gfx/graphics_defaults.h"
#include "tests/support/window_size.h"

#include "gfx/current_application.h"
#include "gfx/graphics_options.h"
#include "gfx/lumara_context.h"
#include "host/launch_options.h"
#include "host/settings.h"
#include "host/stats.h"
#include "lumara/app/application.h"
#include "lumara/dl/state.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/workload_queue.h"
#include "runtime/guest_memory.h"
#include "runtime/vi_registers.h"

#include <SDL.h>

#include <mutex>
#include <string>
#include <vector>

namespace lumara_context_vulkan_test {

class LumaraContextTest : public ferrin_test::VulkanTest {
protected:
    ferrin::VulkanWindowing windowing() const override { return ferrin::VulkanWindowing::Xlib; }

    void SetUp() override {
        ferrin_test::VulkanTest::SetUp();
        if (HasFatalFailure()) return;
        if (SDL_Init(SDL_INIT_VIDEO) != 0 || std::string(SDL_GetCurrentVideoDriver()) != "x11") {
            GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb): " << SDL_GetError();
        }
        zanth_test::restore_graphics_defaults();
        zanth::mutable_launch_options().api = "auto";
    }

    void TearDown() override {
        zanth::mutable_launch_options().api = "auto";
        SDL_Quit();
        ferrin_test::VulkanTest::TearDown();
    }

    // The factory, with the renderer's own window; its standard output.
    std::string create(std::unique_ptr<drovik::renderer::RendererContext>& context) {
        testing::internal::CaptureStdout();
        ZanthLumaraContext::create(context, rdram.data(), {}, false);
        return testing::internal::GetCapturedStdout();
    }

    std::vector<std::uint8_t> rdram = std::vector<std::uint8_t>(8 << 20);
};

TEST_F(LumaraContextTest, RunsDummyFramesAndGraphicsTasksThroughTheRendererAndShutsDownQuietly) {
    std::unique_ptr<drovik::renderer::RendererContext> context;
    const std::string printed = create(context);
    ASSERT_TRUE(context->valid()) << printed;
    EXPECT_EQ(context->get_setup_result(), drovik::renderer::setup_success);
    EXPECT_EQ(context->get_chosen_api(), drovik::renderer::api_vulkan);
    auto* host = static_cast<ZanthLumaraContext*>(context.get());
    Lumara::Application* application = host->application();
    EXPECT_EQ(zanth::gfx::current_application.load(), application);
    EXPECT_EQ(zanth::gfx::current_rdram.load(), rdram.data());
    EXPECT_EQ(application->swapChain->getTextureCount(), 3u);
    EXPECT_EQ(application->enhancementConfig.presentationMode,
              Lumara::EnhancementConfiguration::PresentationMode::PresentEarly);

    zanth::Stats& stats = zanth::stats();
    const std::uint64_t dummies = stats.dummy.load();
    for (int i = 0; i < 100; ++i) context->send_dummy_workload(0x0010'0000);
    EXPECT_EQ(stats.dummy.load() - dummies, 100u);
    EXPECT_EQ(application->state->workloadCounter, 100u);

    // A task whose list ends at once still hands nothing over: only a full sync does.
    vexil::guest::write_u32(rdram.data(), 0x8000'2000u, 0xDF00'0000u);
    OSTask task{};
    task.type = drovik::graphics_task_type;
    task.data_ptr = 0x8000'2000u;
    task.data_size = 8;
    const std::uint64_t tasks = stats.gfx_tasks.load();
    testing::internal::CaptureStdout();
    context->send_dl(&task);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stats.gfx_tasks.load() - tasks, 1u);
    EXPECT_EQ(application->state->workloadCounter, 100u);

    // The registers' origin has not moved: no frame is counted, the screen update still runs.
    const std::uint64_t frames = stats.game_frames.load();
    const std::uint64_t updates = stats.vi.load();
    context->update_screen();
    context->update_screen();
    EXPECT_EQ(stats.game_frames.load(), frames);
    EXPECT_EQ(stats.vi.load() - updates, 2u);

    application->waitForIdle();
    EXPECT_EQ(application->workloadQueue->processedWorkloadId(), 100u);
    // Every present the frames handed over went through the present thread.
    EXPECT_EQ(application->presentQueue->presentedId(), application->state->presentCounter);

    // The registers show the dummy frames' image; each frame is then presented as soon as it is drawn.
    // Presenting is on while the window is visible or with --always-present: a frame handed over while
    // it is off is handled but never reaches the window, and the screen update counts itself skipped.
    // Each screen update copies the present queue's two counters for the status lines.
    auto& registers = const_cast<drovik::ViRegisters&>(*drovik::renderer::current_vi_registers());
    const drovik::ViRegisters shown_before = registers;
    registers = {0x311E, 0x0010'0000 + 640, 320,         0x200,       0,           0x03E52239, 0x20D,
                 0xC15,  0x0C15'0C15,       0x006C'02EC, 0x0025'01FF, 0x000E'0204, 0x200,      0x400};
    const std::uint8_t visible_before = stats.window_visible.load();
    Lumara::PresentQueue& presents = *application->presentQueue;
    struct Case {
        std::uint8_t window_visible;
        bool always_present;
        bool presenting;
    };
    for (const Case c : {Case{0, false, false}, Case{0, true, true}, Case{1, false, true}}) {
        SCOPED_TRACE(testing::Message() << "window visible " << int(c.window_visible) << ", --always-present "
                                        << c.always_present);
        stats.window_visible = c.window_visible;
        zanth::mutable_launch_options().always_present = c.always_present;
        const std::uint64_t skipped = stats.skipped_presents.load();
        context->update_screen();
        EXPECT_EQ(presents.presentToWindow.load(), c.presenting);
        const std::uint64_t published = presents.publishedCount();
        const std::uint64_t on_window = presents.framesPresented.load();
        context->send_dummy_workload(0x0010'0000);
        application->waitForIdle();
        EXPECT_EQ(presents.publishedCount(), published + 1);
        EXPECT_EQ(presents.framesPresented.load(), on_window + (c.presenting ? 1 : 0));
        context->update_screen();
        EXPECT_EQ(stats.presented_total.load(), presents.publishedCount());
        EXPECT_EQ(stats.window_presents.load(), presents.framesPresented.load());
        EXPECT_EQ(stats.skipped_presents.load() - skipped, c.presenting ? 0u : 2u);
    }
    stats.window_visible = visible_before;
    zanth::mutable_launch_options().always_present = false;
    registers = shown_before;
    context->shutdown();
    EXPECT_EQ(application->device, nullptr);
    context.reset();
    EXPECT_EQ(zanth::gfx::current_application.load(), nullptr);
}

TEST_F(LumaraContextTest, ConfigurationChangesReachTheRendererOnlyWhenSomethingChanged) {
    std::unique_ptr<drovik::renderer::RendererContext> context;
    const std::string printed = create(context);
    ASSERT_TRUE(context->valid()) << printed;
    Lumara::Application* application = static_cast<ZanthLumaraContext*>(context.get())->application();
    auto settings = [&] {
        std::lock_guard lock(application->sharedResources->settingsMutex);
        return std::pair{application->sharedResources->settingsPending, application->sharedResources->targetsInvalid};
    };
    application->waitForIdle();

    drovik::renderer::GraphicsConfig applied;
    drovik::renderer::GraphicsConfig fresh = applied;
    EXPECT_FALSE(context->update_config(applied, fresh));

    testing::internal::CaptureStdout();
    EXPECT_TRUE(zanth::gfxopts::apply_option("msaa", "2"));
    fresh.setting_1 = 1;
    EXPECT_TRUE(context->update_config(applied, fresh));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(application->userConfig.antialiasing, Lumara::UserConfiguration::Antialiasing::MSAA2X);
    EXPECT_EQ(settings(), (std::pair{true, true}));
    EXPECT_EQ(zanth::gfx::last_applied_options.msaa, 2);
    context->shutdown();
}

// Alt+Return (the toggle it calls), or the menu's Window row (the option set, then the configuration
// update that the menu queues), and whether the window is full screen after it.
struct FullScreenStep {
    const char* step; // "Alt+Return", "windowed" or "fullscreen"
    bool fullscreen;
};


class FullScreenTest : public LumaraContextTest {
protected:
    // Creates the context with the options as they stand and takes the steps: after each the window is
    // full screen, and covers the screen, exactly when the option says so; otherwise it has the size of
    // the renderer's own window.
    void take_steps(const std::vector<FullScreenStep>& steps) {
        std::unique_ptr<drovik::renderer::RendererContext> context;
        testing::internal::CaptureStdout();
        ZanthLumaraContext::create(context, rdram.data(), {}, false);
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(context->valid()) << printed;
        Lumara::Application* application = static_cast<ZanthLumaraContext*>(context.get())->application();
        SDL_Window* window = application->appWindow->sdlWindow();
        ASSERT_NE(window, nullptr);
        SDL_Rect screen{};
        ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
        const Lumara::WindowRect own = Lumara::centredWindowRect(screen.w, screen.h);
        ASSERT_NE(own.bottom - own.top, screen.h)
            << "the screen is as high as the window: full screen cannot be told";

        const drovik::renderer::GraphicsConfig config;
        std::string done = zanth::gfxopts::fullscreen ? "started full screen" : "started windowed";
        for (const FullScreenStep& step : steps) {
            done += std::string(", ") + step.step;
            SCOPED_TRACE(done);
            zanth::test::settle_window(window);
            testing::internal::CaptureStdout();
            if (std::string(step.step) == "Alt+Return") {
                zanth::gfx::toggle_fullscreen();
            } else {
                EXPECT_TRUE(zanth::gfxopts::apply_option("fullscreen",
                                                         std::string(step.step) == "fullscreen" ? "1" : "0"));
                zanth::settings::request_refresh();
                EXPECT_TRUE(context->update_config(config, config));
            }
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(zanth::gfxopts::fullscreen, step.fullscreen);
            EXPECT_EQ(application->appWindow->isFullScreen(), step.fullscreen);
            EXPECT_EQ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                          SDL_WINDOW_FULLSCREEN_DESKTOP,
                      step.fullscreen);
            if (step.fullscreen) {
                EXPECT_TRUE(zanth::test::window_reaches_size(window, screen.w, screen.h));
            } else {
                EXPECT_TRUE(zanth::test::window_reaches_size(window, own.right - own.left, own.bottom - own.top));
            }
        }
        context->shutdown();
    }
};

// Toggle then Windowed, toggle then Full screen (shown or not), Full screen then toggle, Windowed then
// toggle.
TEST_F(FullScreenTest, TheWindowFollowsAltReturnAndTheMenuInEveryOrder) {
    take_steps({{"Alt+Return", true},
                {"windowed", false},
                {"Alt+Return", true},
                {"fullscreen", true},
                {"Alt+Return", false},
                {"fullscreen", true},
                {"windowed", false},
                {"Alt+Return", true},
                {"Alt+Return", false},
                {"windowed", false}});
}

// --fullscreen leaves the option on before the renderer is made: its window starts full screen, and
// follows from there.
TEST_F(FullScreenTest, AWindowStartedFullScreenFollowsAltReturnAndTheMenu) {
    ASSERT_TRUE(zanth::gfxopts::apply_option("fullscreen", "1"));
    take_steps({{"Alt+Return", false},
                {"fullscreen", true},
                {"Alt+Return", false},
                {"windowed", false},
                {"Alt+Return", true},
                {"windowed", false}});
}

TEST_F(LumaraContextTest, GraphicsAPIsThisPlatformLacksLeaveTheContextInvalid) {
    struct Case {
        const char* option;
        std::uint32_t result;
        const char* line;
    };
    for (const Case& c : {Case{"metal", drovik::renderer::setup_api_not_supported,
                               "[zanth] Lumara setup result=2 chosen API=Metal\n"},
                          Case{"d3d12", drovik::renderer::setup_api_init_failed,
                               "[zanth] Lumara setup result=3 chosen API=D3D12\n"}}) {
        zanth::mutable_launch_options().api = c.option;
        std::unique_ptr<drovik::renderer::RendererContext> context;
        testing::internal::CaptureStderr();
        const std::string printed = create(context);
        EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        testing::internal::GetCapturedStderr();
        ASSERT_NE(context, nullptr);
        EXPECT_FALSE(context->valid());
        EXPECT_EQ(context->get_setup_result(), c.result);
        EXPECT_EQ(zanth::gfx::current_application.load(), nullptr);
        context->shutdown();
    }
}

} // namespace lumara_context_vulkan_test
