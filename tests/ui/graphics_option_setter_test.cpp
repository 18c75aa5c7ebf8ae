// The graphics setter against recording services that pass each call on to the real one: the order of
// the steps, rejected values, and the settings folder's "graphics.cfg".
#include "settings_fixture.h"

#include "ui/graphics_option_setter.h"
#include "ui/settings_models.h"

#include "gfx/graphics_options.h"
#include "host/settings.h"
#include "runtime/gfx_actions.h"

#include <gmock/gmock.h>

#include <variant>

namespace zanth::ui::testing {
namespace graphics_option_setter_test {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Filled by the recording services below. They are globals because those lambdas capture nothing,
// and SetUp gives them fresh contents for each test.
std::vector<std::string> g_calls;
std::filesystem::path g_file;

// Each step notes what it saw: the file's presence when the update is queued, the flag when raised.
const GraphicsSetterServices recording{
    [](std::string_view key, std::string_view value) {
        // Notes the call before passing it on, so the list keeps the order of the calls even when
        // the real service rejects the value.
        g_calls.push_back("apply " + std::string(key) + "=" + std::string(value));
        return host_graphics_services().apply_option(key, value);
    },
    [](const std::filesystem::path& path) {
        g_calls.push_back("save " + path.filename().string());
        return host_graphics_services().save(path);
    },
    [] {
        g_calls.push_back("refresh");
        host_graphics_services().request_refresh();
    },
    [] {
        g_calls.push_back("current");
        return host_graphics_services().current_config();
    },
    [](const drovik::renderer::GraphicsConfig& config) {
        // Looks for the file at the moment of the call, which is how "queue file=1" proves that
        // saving came before queueing.
        g_calls.push_back(std::string("queue file=") + (std::filesystem::exists(g_file) ? "1" : "0"));
        host_graphics_services().apply_config(config);
    },
};

// The action queue outlives a test, so it is emptied before and after each one; otherwise the
// counts would include another test's updates.
class GraphicsOptionSetter : public SettingsModelTest {
protected:
    void SetUp() override {
        SettingsModelTest::SetUp();
        g_calls.clear();
        g_file = folder_ / "graphics.cfg";
        drain();
    }
    void TearDown() override {
        drain();
        SettingsModelTest::TearDown();
    }
    // Configuration updates queued for the Gfx Thread.
    int drain() {
        int updates = 0;
        drovik::events::GfxAction action;
        // A timeout of 0 polls, so the loop ends as soon as the queue is empty. Other actions are
        // removed too but not counted.
        while (drovik::events::wait_gfx_action(action, 0))
            updates += std::holds_alternative<drovik::events::UpdateConfigAction>(action) ? 1 : 0;
        return updates;
    }
    std::string set_logged(const std::string& key, const std::string& value) {
        ::testing::internal::CaptureStdout();
        set_graphics_option(key, value, recording);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(GraphicsOptionSetter, SavesThenRaisesTheFlagThenQueuesTheUpdate) {
    const std::string log = set_logged("preset", "original");
    // The whole order is checked: apply, save, request the refresh, read the configuration, queue
    // it. The configuration is read after the option was applied, so the queued update carries the
    // new value.
    EXPECT_THAT(g_calls, ElementsAre("apply preset=original", "save graphics.cfg", "refresh", "current",
                                     "queue file=1"));
    EXPECT_THAT(log, HasSubstr("[zanth] settings: graphics preset original\n"));
    EXPECT_EQ(drain(), 1);
    EXPECT_TRUE(settings::take_refresh_request());
}

// An unchanged value is not skipped. The file is deleted after each pass, so finding it after the
// third call means it was written again.
TEST_F(GraphicsOptionSetter, TheSameValueRewritesAndQueuesAgain) {
    for (int pass = 0; pass < 2; ++pass) {
        set_logged("aspect", "21:9");
        EXPECT_EQ(drain(), 1);
        std::filesystem::remove(g_file);
    }
    set_logged("aspect", "21:9");
    EXPECT_TRUE(std::filesystem::exists(g_file));
}

TEST_F(GraphicsOptionSetter, RejectedValuesLeaveEverythingAsItWas) {
    // An accepted value first, so there is a file to compare with. Its queued update and refresh
    // flag are then cleared, or they would be taken for effects of the rejected values.
    set_logged("msaa", "2");
    drain();
    settings::take_refresh_request();
    const std::string before = read_file(g_file);
    const struct {
        const char* key;
        const char* value;
        // Whether the value gets as far as apply_option. "custom" is turned away before that, with
        // no call at all; the others make that one call, are rejected there, and none of the later
        // steps follow.
        bool reaches_the_options;
    } rows[] = {{"msaa", "3", true},       {"res_scale", "17", true}, {"refresh", "120", true},
                {"preset", "Original", true}, {"preset", "custom", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key + std::string(" ") + row.value);
        g_calls.clear();
        const std::string log = set_logged(row.key, row.value);
        EXPECT_EQ(g_calls.size(), row.reaches_the_options ? 1u : 0u);
        EXPECT_EQ(read_file(g_file), before);
        EXPECT_EQ(drain(), 0);
        EXPECT_FALSE(settings::take_refresh_request());
        EXPECT_EQ(log, "");
    }
    EXPECT_EQ(gfxopts::msaa, 2);
}

TEST_F(GraphicsOptionSetter, AnAcceptedChangeMarksTheGraphicsPageForReading) {
    build_models(*context);
    doc::Value shown;
    context->find_data_model("graphics_model")->get_value({{"gfx_preset"}}, shown);
    // Clears the dirty flag, so that a mark seen later comes from the setter.
    context->update();
    ASSERT_FALSE(graphics_model_handle.is_variable_dirty("gfx_preset"));
    // A rejected value must not mark the page; the accepted aspect after it must.
    set_logged("msaa", "3");
    EXPECT_FALSE(graphics_model_handle.is_variable_dirty("gfx_preset"));
    const std::string log = set_logged("aspect", "original");
    EXPECT_TRUE(graphics_model_handle.is_variable_dirty("gfx_preset"));
    EXPECT_EQ(log, "");
    // The preset reads "custom" once an option is set by itself, although "custom" is not accepted
    // as a value to set.
    EXPECT_EQ(text("graphics_model", "gfx_preset"), "custom");
}

} // namespace graphics_option_setter_test
} // namespace zanth::ui::testing
