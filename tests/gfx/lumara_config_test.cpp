/*
 * Checks how the graphics options become a renderer configuration, when a changed configuration is
 * passed on, which display-list tasks are stalled, and how the renderer's result and API numbers
 * are translated. The configuration tests set the global options, call build and compare the
 * returned fields or the captured log line. The remaining tests call their functions directly with
 * literal inputs and need no fixture.
 */
#include "gfx/dl_stall.h"
#include "gfx/lumara_api.h"
#include "gfx/lumara_config.h"
#include "graphics_defaults.h"

#include <cstdlib>
#include <vector>

namespace lumara_config_test {

using Config = Lumara::UserConfiguration;

// The refresh variable belongs to the whole process, so it is removed both before and after each
// test; otherwise a value set in one test would override the refresh option in the next.
class LumaraConfigTest : public zanth_test::GraphicsOptionsTest {
protected:
    void SetUp() override {
        zanth_test::GraphicsOptionsTest::SetUp();
        unsetenv("ZANTH_TEST_REFRESH");
    }
    void TearDown() override { unsetenv("ZANTH_TEST_REFRESH"); }

    // Starts from a default Config each time, so nothing carries over from the previous build in
    // the returned value. log_ keeps only the output of the latest call.
    Config build() {
        Config config;
        testing::internal::CaptureStdout();
        zanth::gfx::build_lumara_config(config);
        log_ = testing::internal::GetCapturedStdout();
        return config;
    }
    std::string log_;
};

TEST_F(LumaraConfigTest, AspectAndHudFollowTheOptions) {
    zanth::gfxopts::aspect = "21:9";
    zanth::gfxopts::hud = "original";
    Config config = build();
    EXPECT_EQ(config.aspectRatio, Config::AspectRatio::Manual);
    // The division is done in float and then widened. The result differs from the double 64.0 /
    // 27.0 by more than EXPECT_DOUBLE_EQ tolerates, so the float form matters here.
    EXPECT_DOUBLE_EQ(config.aspectTarget, static_cast<double>(64.0f / 27.0f));
    EXPECT_EQ(config.extAspectRatio, Config::AspectRatio::Expand);

    zanth::gfxopts::aspect = "expand";
    zanth::gfxopts::hud = "16:9";
    config = build();
    EXPECT_EQ(config.aspectRatio, Config::AspectRatio::Expand);
    EXPECT_EQ(config.extAspectRatio, Config::AspectRatio::Manual);
    EXPECT_DOUBLE_EQ(config.extAspectTarget, 1.7777777777777777);

    zanth::gfxopts::aspect = "original";
    zanth::gfxopts::hud = "stretch";
    config = build();
    EXPECT_EQ(config.aspectRatio, Config::AspectRatio::Original);
    EXPECT_EQ(config.extAspectRatio, Config::AspectRatio::Original);
}

TEST_F(LumaraConfigTest, ResolutionAndMultisampling) {
    zanth::gfxopts::res_scale = 0;
    zanth::gfxopts::downsample = 4;
    zanth::gfxopts::msaa = 8;
    // Calls the builder directly because build() would hide the preset 5.0. Scale 0 follows the
    // window: the multiplier must stay as it was, and the downsample option of 4 is ignored and
    // gives 1.
    Config config;
    config.resolutionMultiplier = 5.0;
    testing::internal::CaptureStdout();
    zanth::gfx::build_lumara_config(config);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(config.resolution, Config::Resolution::WindowIntegerScale);
    EXPECT_EQ(config.downsampleMultiplier, 1);
    EXPECT_DOUBLE_EQ(config.resolutionMultiplier, 5.0);
    EXPECT_EQ(config.antialiasing, Config::Antialiasing::MSAA8X);

    // A fixed scale of 3 makes the downsample option count again, while 3 samples is not a
    // supported level and turns antialiasing off.
    zanth::gfxopts::res_scale = 3;
    zanth::gfxopts::msaa = 3;
    config = build();
    EXPECT_EQ(config.resolution, Config::Resolution::Manual);
    EXPECT_DOUBLE_EQ(config.resolutionMultiplier, 3.0);
    EXPECT_EQ(config.downsampleMultiplier, 4);
    EXPECT_EQ(config.antialiasing, Config::Antialiasing::None);

    zanth::gfxopts::downsample = 1;
    EXPECT_EQ(build().downsampleMultiplier, 1);
}

TEST_F(LumaraConfigTest, TestRefreshOverridesTheOption) {
    zanth::gfxopts::refresh = 60;
    const struct {
        const char* env;
        Config::RefreshRate mode;
        std::int32_t target;
    } cases[] = {{nullptr, Config::RefreshRate::Manual, 60},
                 {"display", Config::RefreshRate::Display, -1},
                 {"0", Config::RefreshRate::Original, 0},
                 {"-5", Config::RefreshRate::Original, 0},
                 {"144", Config::RefreshRate::Manual, 144}};
    // The loop sets the variable but does not remove it, so the row with no variable must stay
    // first. Zero and negative rates both give Original with target 0.
    for (const auto& c : cases) {
        if (c.env != nullptr) setenv("ZANTH_TEST_REFRESH", c.env, 1);
        const Config config = build();
        EXPECT_EQ(config.refreshRate, c.mode) << (c.env ? c.env : "unset");
        EXPECT_EQ(config.refreshRateTarget, c.target) << (c.env ? c.env : "unset");
    }
}

TEST_F(LumaraConfigTest, SummaryIsLoggedOnlyWhenItChanges) {
    zanth::gfxopts::msaa = 2;
    // The first build may or may not log, depending on what was built before, so only the second
    // is checked. Each build uses a new Config, so the last summary is remembered outside it.
    build();
    build();
    EXPECT_EQ(log_, "");
    zanth::gfxopts::msaa = 8;
    build();
    EXPECT_EQ(log_, "[zanth] gfx: " + zanth::gfxopts::summary() + "\n");
}

TEST(ConfigUpdate, DecidesWhatTheRendererIsTold) {
    drovik::renderer::GraphicsConfig a, b;
    zanth::gfx::AppliedOptions last{0, 1, "16:9", 4};

    EXPECT_FALSE(zanth::gfx::plan_config_update(a, b, false, last, last).apply);
    // With equal configurations and options, the third argument alone forces an update, and
    // neither change flag is set.
    const auto reapply = zanth::gfx::plan_config_update(a, b, true, last, last);
    EXPECT_TRUE(reapply.apply);
    EXPECT_FALSE(reapply.size_changed);
    EXPECT_FALSE(reapply.msaa_changed);

    b.setting_3 = 1;
    auto now = last;
    now.msaa = 8;
    const auto msaa = zanth::gfx::plan_config_update(a, b, false, last, now);
    EXPECT_TRUE(msaa.apply);
    EXPECT_TRUE(msaa.size_changed);
    EXPECT_TRUE(msaa.msaa_changed);

    // Goes back to the last options so that the aspect is the only option that differs. It changes
    // the size but not the sample count, whereas the msaa change above sets both flags.
    now = last;
    now.aspect = "expand";
    const auto aspect = zanth::gfx::plan_config_update(a, b, false, last, now);
    EXPECT_TRUE(aspect.size_changed);
    EXPECT_FALSE(aspect.msaa_changed);
}

// Runs tasks 0 to tasks - 1 with a callback that notes the current task instead of sleeping.
// Pauses are added to slept, so the caller resets it between measurements.
std::vector<std::uint64_t> stalled_tasks(const char* ms, const char* every, std::uint64_t tasks,
                                         std::chrono::milliseconds& slept) {
    std::vector<std::uint64_t> stalled;
    std::uint64_t current = 0;
    zanth::gfx::DlStall stall(ms, every, [&](std::chrono::milliseconds pause) {
        stalled.push_back(current);
        slept += pause;
    });
    for (current = 0; current < tasks; ++current) stall.run(current);
    return stalled;
}

TEST(DlStall, PausesTheChosenTasksOnly) {
    std::chrono::milliseconds slept{0};
    // With every fifth task the first pause falls on task 3, while intervals of 2 and 3 start at
    // task 0. Three pauses of 50 ms make 150.
    EXPECT_EQ(stalled_tasks("50", "5", 15, slept), (std::vector<std::uint64_t>{3, 8, 13}));
    EXPECT_EQ(slept.count(), 150);
    slept = {};
    EXPECT_EQ(stalled_tasks("50", "2", 6, slept), (std::vector<std::uint64_t>{0, 2, 4}));
    // Without an interval every task pauses; without a duration, or with 0, none does.
    EXPECT_EQ(stalled_tasks("10", nullptr, 3, slept), (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(stalled_tasks("10", "3", 7, slept), (std::vector<std::uint64_t>{0, 3, 6}));
    EXPECT_TRUE(stalled_tasks(nullptr, "5", 10, slept).empty());
    EXPECT_TRUE(stalled_tasks("0", "1", 10, slept).empty());
}

TEST(LumaraApi, NumberingAndNames) {
    EXPECT_EQ(zanth::gfx::map_setup_result(0), 0u);
    EXPECT_EQ(zanth::gfx::map_setup_result(3), 3u);
    EXPECT_EQ(zanth::gfx::map_setup_result(7), 4u);
    // The API numbers move up by one and the last wraps round: 0 becomes 1, and 3 becomes 0.
    EXPECT_EQ(zanth::gfx::map_graphics_api(0), 1u);
    EXPECT_EQ(zanth::gfx::map_graphics_api(1), 2u);
    EXPECT_EQ(zanth::gfx::map_graphics_api(2), 3u);
    EXPECT_EQ(zanth::gfx::map_graphics_api(3), 0u);
    EXPECT_STREQ(zanth::gfx::api_name(1), "Vulkan");
    EXPECT_STREQ(zanth::gfx::api_name(3), "Automatic");
    EXPECT_STREQ(zanth::gfx::api_name(4), "?");
    using API = Lumara::UserConfiguration::GraphicsAPI;
    EXPECT_EQ(zanth::gfx::graphics_api_of_option("metal"), API::Metal);
    EXPECT_EQ(zanth::gfx::graphics_api_of_option("vulkan"), API::Vulkan);
    EXPECT_EQ(zanth::gfx::graphics_api_of_option("auto"), API::Automatic);
    // Option names are case-sensitive, and an unknown one falls back to Automatic.
    EXPECT_EQ(zanth::gfx::graphics_api_of_option("Vulkan"), API::Automatic);
}

} // namespace lumara_config_test
