/*
 * Creates a renderer context with no real renderer behind it and checks that each operation
 * answers with a fixed, harmless result while the task statistics still count.
 */
#include "gfx/lumara_context.h"
#include "host/stats.h"

#include <gtest/gtest.h>

namespace {

TEST(LumaraContextStandIn, AcceptsEveryOperationAndCountsGraphicsTasks) {
    testing::internal::CaptureStdout();
    std::unique_ptr<drovik::renderer::RendererContext> context;
    ZanthLumaraContext::create(context, nullptr, {}, false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("stand-in"), std::string::npos);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->valid());
    EXPECT_EQ(context->get_setup_result(), 0u);

    // The counters are shared by the whole process, so the test compares differences from these
    // starting values: two display lists and one dummy workload.
    zanth::Stats& stats = zanth::stats();
    const std::uint64_t tasks = stats.gfx_tasks.load();
    const std::uint64_t dummies = stats.dummy.load();
    OSTask task{};
    task.type = 1;
    context->send_dl(&task);
    context->send_dl(&task);
    context->send_dummy_workload(0x8070'0000u);
    EXPECT_EQ(stats.gfx_tasks.load() - tasks, 2u);
    EXPECT_EQ(stats.dummy.load() - dummies, 1u);

    drovik::renderer::GraphicsConfig applied;
    drovik::renderer::GraphicsConfig fresh;
    EXPECT_FALSE(context->update_config(applied, fresh));
    // Equal configurations report no update; one differing setting is enough to report one.
    fresh.setting_1 = 1;
    EXPECT_TRUE(context->update_config(applied, fresh));
    context->enable_present_early();
    EXPECT_EQ(context->get_display_framerate(), 60u);
    EXPECT_EQ(context->get_resolution_scale(), 1.0f);
    context->shutdown();
}

} // namespace
