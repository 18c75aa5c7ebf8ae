/*
 * Covers the renderer's text and settings helpers, from API names and setup failure messages to
 * the exit when no render context factory is registered, the graphics configuration and the frame
 * rate derived from it. Applying a configuration both replaces the shared current one and queues
 * an update action. The configuration, the reported refresh rate and the action queue are shared
 * by the whole process, so the configuration tests restore the settings and drain the queue before
 * they end.
 */
#include "runtime/event_threads.h"
#include "runtime/gfx_actions.h"
#include "runtime/graphics_config.h"
#include "runtime/renderer_context.h"
#include "runtime/runtime_callbacks.h"

#include <gtest/gtest.h>

#include <variant>

namespace renderer_context_test {

// A timeout of 0 makes the wait return false as soon as the queue is empty, so this discards
// whatever is queued without blocking.
void drain_actions() {
    drovik::events::GfxAction action;
    while (drovik::events::wait_gfx_action(action, 0)) {
    }
}

TEST(GraphicsApiName, UsesTheRuntimesNamesWithoutAHostCallback) {
    EXPECT_EQ(drovik::renderer::graphics_api_name(0), "Auto");
    EXPECT_EQ(drovik::renderer::graphics_api_name(1), "D3D12");
    EXPECT_EQ(drovik::renderer::graphics_api_name(2), "Vulkan");
    EXPECT_EQ(drovik::renderer::graphics_api_name(3), "Metal");
    EXPECT_EQ(drovik::renderer::graphics_api_name(7), "[Unknown graphics API]");
}

TEST(RendererSetup, EachFailureHasItsStartUpText) {
    const std::string hint = "\nPlease make sure your GPU drivers and your OS are up to date.";
    // The first argument is the failure code and the second the graphics API, numbered as in the
    // names above. Code 3 puts the API's name in its text, so 1 yields D3D12, and an unlisted code
    // such as 9 gives an empty text.
    EXPECT_EQ(drovik::events::setup_failure_text(1, 2),
              "Failed to load dynamic libraries. Make sure the DLLs are next to the vexil executable.");
    EXPECT_EQ(drovik::events::setup_failure_text(2, 2),
              "Vulkan is not supported on this platform. Please select a different graphics API.");
    EXPECT_EQ(drovik::events::setup_failure_text(3, 1), "Unable to initialize D3D12." + hint);
    EXPECT_EQ(drovik::events::setup_failure_text(4, 2), "Unable to find compatible graphics device." + hint);
    EXPECT_EQ(drovik::events::setup_failure_text(9, 2), "");
}

TEST(RendererContextDeathTest, AMissingFactoryEndsTheProcessWithStatus1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit happens only while no factory is registered, so this is confirmed before the child
    // process is started.
    ASSERT_EQ(drovik::renderer::callbacks().create_render_context, nullptr);
    EXPECT_EXIT(drovik::renderer::create_render_context(nullptr, {}, false), ::testing::ExitedWithCode(1),
                "\\[Error\\] The mandatory render callback `create_render_context` was not registered\n"
                "Exiting with exit status '1'\\. Function create_render_context");
}

TEST(GraphicsConfig, ApplyingQueuesAnUpdateEvenWhenNothingChanged) {
    drain_actions();
    const drovik::renderer::GraphicsConfig current = drovik::renderer::current_graphics_config();
    drovik::renderer::apply_graphics_config(current);
    drovik::events::GfxAction action;
    // The first wait takes the one queued update and the second must find nothing, which shows
    // that one call queues exactly one action.
    ASSERT_TRUE(drovik::events::wait_gfx_action(action, 0));
    EXPECT_TRUE(std::holds_alternative<drovik::events::UpdateConfigAction>(action));
    EXPECT_FALSE(drovik::events::wait_gfx_action(action, 0));

    drovik::renderer::GraphicsConfig changed = current;
    changed.setting_3 = 42;
    drovik::renderer::apply_graphics_config(changed);
    // The copy taken later sees the change; the one taken before does not.
    EXPECT_EQ(drovik::renderer::current_graphics_config().setting_3, 42);
    EXPECT_NE(current, drovik::renderer::current_graphics_config());
    // Puts the shared configuration back for the tests that follow, then discards the updates
    // queued by this call and the one before it.
    drovik::renderer::apply_graphics_config(current);
    drain_actions();
}

TEST(GraphicsConfig, TargetFrameRateFollowsTheRefreshRateMode) {
    drovik::renderer::GraphicsConfig config = drovik::renderer::current_graphics_config();
    config.refresh_rate_mode = drovik::renderer::refresh_rate_original;
    drovik::renderer::apply_graphics_config(config);
    // In this mode the game's own rate, passed as the argument, is returned unchanged.
    EXPECT_EQ(drovik::renderer::target_framerate(30), 30u);

    config.refresh_rate_mode = drovik::renderer::refresh_rate_display;
    drovik::renderer::apply_graphics_config(config);
    // The display mode returns the last reported rate, so this 0 holds only while nothing has
    // stored one. Once 144 is stored, the argument 30 plays no part.
    EXPECT_EQ(drovik::renderer::target_framerate(30), 0u) << "no screen update reported a rate yet";
    drovik::renderer::store_reported_values(144, 1.0f);
    EXPECT_EQ(drovik::renderer::target_framerate(30), 144u);

    config.refresh_rate_mode = drovik::renderer::refresh_rate_manual_mode;
    // The manual rate is returned as it is, 0 included; it does not fall back to the game's rate.
    config.refresh_rate_manual = 0;
    drovik::renderer::apply_graphics_config(config);
    EXPECT_EQ(drovik::renderer::target_framerate(30), 0u);
    config.refresh_rate_manual = 90;
    drovik::renderer::apply_graphics_config(config);
    EXPECT_EQ(drovik::renderer::target_framerate(30), 90u);

    // A mode outside the known values behaves like the original one: 25 goes in and 25 comes out,
    // although 144 is stored as reported and 90 as manual.
    config.refresh_rate_mode = 5;
    drovik::renderer::apply_graphics_config(config);
    EXPECT_EQ(drovik::renderer::target_framerate(25), 25u);

    drovik::renderer::apply_graphics_config(drovik::renderer::GraphicsConfig{});
    // The reported rate is not part of the configuration, so it has to be set back to 0
    // separately.
    drovik::renderer::store_reported_values(0, 0.0f);
    drain_actions();
}

} // namespace renderer_context_test
