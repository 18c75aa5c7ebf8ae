// The settings pages' models read and write through their owners: the general settings, the graphics
// options and the input services. Written files are read back by their owners' loaders.
#include "settings_fixture.h"

#include "ui/settings_models.h"

#include "gfx/graphics_options.h"
#include "host/settings.h"
#include "input/presets.h"
#include "runtime/gfx_actions.h"

#include <gmock/gmock.h>

namespace zanth::ui::testing {
namespace settings_models_test {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds the settings models on the fixture's context with no document loaded, so the tests reach
// the variables directly through get and set.
class SettingsModels : public SettingsModelTest {
protected:
    void SetUp() override {
        SettingsModelTest::SetUp();
        build_models(*context);
    }
    void TearDown() override {
        drovik::events::GfxAction action;
        // The action queue is shared by the whole process. Taking actions until none is left keeps
        // those a graphics change queued from reaching the next test.
        while (drovik::events::wait_gfx_action(action, 0)) {
        }
        SettingsModelTest::TearDown();
    }
};

TEST_F(SettingsModels, AreListedInOrderWithTheTitle) {
    std::vector<std::string> names;
    for (const doc::ModelHandle& handle : model_handles()) names.push_back(handle.get()->name());
    EXPECT_THAT(names, ::testing::ElementsAre("app_model", "general_model", "controls_model", "graphics_model",
                                              "sound_model"));
    EXPECT_EQ(text("app_model", "game_title"), "Orlavel");
    EXPECT_TRUE(controls_model_handle);
    EXPECT_TRUE(graphics_model_handle);
}

// A model name that is already taken costs only that one model: the builder goes on with the rest.
TEST_F(SettingsModels, AModelWhoseNameExistsIsSkippedAndTheOthersBuilt) {
    // The second engine gets its own recording system, so the expected complaint is kept apart
    // from the fixture's.
    doc::testing::RecordingSystem other_system;
    doc::Engine other{&other_system, &files};
    doc::Context* second = other.create_context("second", {64, 64});
    // An empty model takes the name first. It has no variables, so the check for skip_intro below
    // shows that the builder did not add its own to it.
    second->create_data_model("general_model");
    // SetUp already put five handles in this shared list. Without clearing it the count would mix
    // both contexts; with it, five models less the skipped one give 4.
    model_handles().clear();
    build_models(*second);
    EXPECT_EQ(model_handles().size(), 4u);
    EXPECT_FALSE(second->find_data_model("general_model")->has_variable("skip_intro"));
    EXPECT_TRUE(second->find_data_model("sound_model")->has_variable("main_volume"));
    // The complaint may arrive as an error or as a warning: the errors are searched if there are
    // any, otherwise the warnings.
    EXPECT_THAT(other_system.errors.empty() ? other_system.warnings : other_system.errors,
                ::testing::Contains(HasSubstr("Data model name 'general_model' already exists.")));
}

TEST_F(SettingsModels, OnlyExactlyOnTurnsASwitchOnAndEverySetSavesAndRefreshes) {
    const struct {
        const char* value;
        bool on;
    } rows[] = {{"On", true}, {"on", false}, {"1", false}, {"true", false}, {"ON", false}, {"Off", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        // Stores the opposite first, so a setter that did nothing would fail: "On" starts from
        // off, and "on" or "1" starts from on and has to switch it off.
        settings::set_skip_intro(!row.on);
        set("general_model", "skip_intro", doc::Value(row.value));
        EXPECT_EQ(settings::skip_intro(), row.on);
        EXPECT_EQ(text("general_model", "skip_intro"), row.on ? "On" : "Off");
        EXPECT_TRUE(settings::take_refresh_request());
        settings::load(folder_); // the owner's loader reads back what the setter saved
        EXPECT_EQ(settings::skip_intro(), row.on);
    }
}

// The override decides what is shown, while a set still goes to the stored value: "Off" leaves the
// page at "On" but writes show_fps = 0.
TEST_F(SettingsModels, AnOverrideStaysShownWhileTheStoredValueChanges) {
    settings::override_show_fps(1);
    set("general_model", "show_fps", doc::Value("Off"));
    EXPECT_EQ(text("general_model", "show_fps"), "On");
    EXPECT_THAT(read_file(folder_ / "general.cfg"), HasSubstr("\nshow_fps = 0\n"));
    set("general_model", "show_fps", doc::Value("On"));
    EXPECT_THAT(read_file(folder_ / "general.cfg"), HasSubstr("\nshow_fps = 1\n"));
}

// Numbers outside 0 to 100 are pulled to the nearer end (150 to 100, -5 to 0), text is read as a
// number ("90" to 90), and text without one ("loud") counts as 0.
TEST_F(SettingsModels, VolumeIsClampedAndEveryStoredValueReadsBackAsItself) {
    const struct {
        doc::Value in;
        int stored;
    } rows[] = {{doc::Value(150), 100}, {doc::Value(-5), 0}, {doc::Value("90"), 90}, {doc::Value("loud"), 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in.to_string());
        set("sound_model", "main_volume", row.in);
        EXPECT_EQ(get("sound_model", "main_volume").to_int(), row.stored);
        EXPECT_THAT(read_file(folder_ / "general.cfg"), HasSubstr("\nvolume = " + std::to_string(row.stored) + "\n"));
    }
    // Unlike the switches, a volume change asks for no refresh. SetUp took any earlier request, so
    // one found here would come from the four sets above.
    EXPECT_FALSE(settings::take_refresh_request());
    // settings::volume() is a fraction of 1, so turning it back into a percentage could land one
    // off if it were cut and not rounded. Trying all 101 values catches a single bad one.
    for (int volume = 0; volume <= 100; ++volume) {
        settings::set_volume(volume);
        EXPECT_EQ(get("sound_model", "main_volume").to_int(), volume);
    }
}

// The options are changed through their owner and not through the model, so only the reading side
// is tested. Most words come back unchanged, but "far" shows as "2x" and fullscreen 1 or 0 as
// "fullscreen" or "windowed".
TEST_F(SettingsModels, GraphicsVariablesShowTheOptions) {
    const struct {
        const char* key;
        const char* value;
        const char* variable;
        const char* shown;
    } rows[] = {
        {"refresh", "original", "refresh", "original"}, {"refresh", "60", "refresh", "60"},
        {"aspect", "21:9", "aspect", "21:9"},           {"hud", "16:9", "hud", "16:9"},
        {"split", "original", "split", "original"},     {"border", "original", "border", "original"},
        {"draw_distance", "far", "draw_distance", "2x"}, {"msaa", "8", "msaa", "8"},
        {"res_scale", "3", "res_scale", "3"},           {"fullscreen", "1", "window_mode", "fullscreen"},
        {"fullscreen", "0", "window_mode", "windowed"},
    };
    ::testing::internal::CaptureStdout();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key + std::string(" ") + row.value);
        ASSERT_TRUE(gfxopts::apply_option(row.key, row.value));
        EXPECT_EQ(text("graphics_model", row.variable), row.shown);
    }
    ::testing::internal::GetCapturedStdout();
    // Set directly as a number: -1 is shown as the word "display".
    gfxopts::refresh = -1;
    EXPECT_EQ(text("graphics_model", "refresh"), "display");
    for (const char* flag : {"show_hud", "show_dd", "show_msaa"}) EXPECT_TRUE(get("graphics_model", flag).to_bool());
    // The mixture of options left by the rows matches no preset, which the page shows as "custom".
    EXPECT_EQ(text("graphics_model", "gfx_preset"), "custom");
    EXPECT_TRUE(get("graphics_model", "gfx_preset_is_custom").to_bool());
}

TEST_F(SettingsModels, WindowModeIsFullscreenOnlyForTheExactWord) {
    for (const char* value : {"Fullscreen", "windowed", "1", "fullscreen ", "fullscreen"}) {
        SCOPED_TRACE(value);
        // Flips the option before each set. Every word but the last leaves it off, so from the
        // second row on the flip turns it on, and "windowed", "1" and "fullscreen " with its
        // trailing space each have to turn it off again.
        gfxopts::fullscreen = !gfxopts::fullscreen;
        set("graphics_model", "window_mode", doc::Value(value));
        EXPECT_EQ(gfxopts::fullscreen, std::string(value) == "fullscreen");
    }
}

TEST_F(SettingsModels, AGraphicsChangeIsSavedAndReadBackByTheOptionsLoader) {
    ::testing::internal::CaptureStdout();
    set("graphics_model", "gfx_preset", doc::Value("original"));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("[zanth] settings: graphics preset original\n"));
    EXPECT_EQ(text("graphics_model", "gfx_preset"), "original");
    EXPECT_FALSE(get("graphics_model", "gfx_preset_is_custom").to_bool());
    // Puts the defaults back in memory, so that the preset name found after the load can only come
    // from graphics.cfg.
    zanth_test::restore_graphics_defaults();
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(gfxopts::load(folder_ / "graphics.cfg"));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(gfxopts::current_preset_name(), "original");
}

// Three sets in a row: "n64" is applied, "snes" is refused with a reply that lists the known
// names, and "custom" writes no log line. The preset still reading "n64" afterwards shows that
// neither of the last two changed it.
TEST_F(SettingsModels, ControlsPresetIsAppliedAndLogged) {
    ::testing::internal::CaptureStdout();
    set("controls_model", "preset", doc::Value("n64"));
    set("controls_model", "preset", doc::Value("snes"));
    set("controls_model", "preset", doc::Value("custom"));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, Not(HasSubstr("controls preset custom")));
    EXPECT_THAT(log, HasSubstr("[zanth] settings: controls preset n64 -> ok preset n64 saved="));
    EXPECT_THAT(log, HasSubstr("[zanth] settings: controls preset snes -> err preset 'snes': zanth-xbox | n64\n"));
    EXPECT_EQ(text("controls_model", "preset"), "n64");
    EXPECT_FALSE(get("controls_model", "preset_is_custom").to_bool());
    // The choice also marks preset_is_custom as changed, without which a bound page would keep
    // showing its old value. The mark is still there because no context update has run since.
    EXPECT_TRUE(controls_model_handle.is_variable_dirty("preset_is_custom"));
    EXPECT_EQ(text("controls_model", "config_dir"), folder_.string());
    ::testing::internal::CaptureStdout();
    // Bindings belong to the process and not to the fixture, so the layout goes back to
    // "zanth-xbox" for the tests that follow.
    input::apply_preset("zanth-xbox");
    ::testing::internal::GetCapturedStdout();
}

} // namespace settings_models_test
} // namespace zanth::ui::testing
