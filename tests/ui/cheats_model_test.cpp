// The cheats page's model over the process's cheats; "cheats.cfg" is read back by the cheats' loader.
#include "settings_fixture.h"

#include "ui/cheats_model.h"

#include "input/cheats.h"

#include <gmock/gmock.h>

namespace zanth::ui::testing {
namespace cheats_model_test {

using ::testing::HasSubstr;

// The cheats belong to the process and not to the model, so they are all switched off before the
// model is built and again after each test.
class CheatsModel : public SettingsModelTest {
protected:
    void SetUp() override {
        SettingsModelTest::SetUp();
        quiet([&] { cheats::load_config(folder_); });
        for (int i = 0; i < cheats::kCheatCount; ++i) quiet([i] { cheats::set_cheat(i, false); });
        build_cheats_model(*context);
    }
    void TearDown() override {
        for (int i = 0; i < cheats::kCheatCount; ++i) quiet([i] { cheats::set_cheat(i, false); });
        SettingsModelTest::TearDown();
    }
    // The returned text lets a test check that a change was logged, or that nothing was printed at
    // all.
    template <class F> std::string quiet(F&& run) {
        ::testing::internal::CaptureStdout();
        run();
        return ::testing::internal::GetCapturedStdout();
    }
};

// Each of the five cheats has four variables: has_, title_, note_ and the bare key, which holds On
// or Off. The unlisted cheat has them too, with its title but an empty note.
TEST_F(CheatsModel, TwentyVariablesFromTheCheatTable) {
    const struct {
        const char* key;
        bool listed;
        const char* title;
    } rows[] = {{"unlock_levels", true, "Unlock All Levels"},
                {"perfect_balance", true, "Perfect Balance"},
                {"slow_motion", true, "Slow Motion"},
                {"skip_to_restart", true, "Skip to Restart"},
                {"always_special", false, "Always Special"}};
    ASSERT_EQ(model_handles().size(), 1u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        const std::string key = row.key;
        EXPECT_EQ(get("cheats_model", "has_" + key).to_bool(), row.listed);
        EXPECT_EQ(text("cheats_model", "title_" + key), row.title);
        EXPECT_EQ(text("cheats_model", "note_" + key).empty(), !row.listed);
        EXPECT_EQ(text("cheats_model", key), "Off");
    }
}

TEST_F(CheatsModel, OnlyExactlyOnSwitchesAListedCheatOn) {
    // The match is exact and case-sensitive, and whatever else is written means off.
    const struct {
        const char* value;
        bool on;
    } rows[] = {{"On", true}, {"on", false}, {"1", false}, {"true", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        // The cheat is switched on before each value, so a rejected value has to turn it off;
        // leaving it as it was would fail. Index 2 is slow_motion.
        quiet([] { cheats::set_cheat(2, true); });
        quiet([&] { set("cheats_model", "slow_motion", doc::Value(row.value)); });
        EXPECT_EQ(cheats::is_on(2), row.on);
        EXPECT_EQ(text("cheats_model", "slow_motion"), row.on ? "On" : "Off");
    }
}

TEST_F(CheatsModel, ASwitchIsSavedOnceAndAnUnlistedCheatNeverTurnsOn) {
    const std::string first = quiet([&] { set("cheats_model", "perfect_balance", doc::Value("On")); });
    EXPECT_THAT(first, HasSubstr("[zanth] cheats: perfect_balance on"));
    const std::filesystem::path file = folder_ / "cheats.cfg";
    // With the file deleted, a second save would bring it back. Writing On again must therefore
    // neither print nor save.
    std::filesystem::remove(file);
    EXPECT_EQ(quiet([&] { set("cheats_model", "perfect_balance", doc::Value("On")); }), "");
    EXPECT_FALSE(std::filesystem::exists(file));

    EXPECT_EQ(quiet([&] { set("cheats_model", "always_special", doc::Value("On")); }), "");
    EXPECT_EQ(text("cheats_model", "always_special"), "Off");

    // The owner's loader reads what the setter wrote: a copy of the file, loaded while the cheat is off.
    quiet([&] { set("cheats_model", "unlock_levels", doc::Value("On")); });
    const std::filesystem::path copy = folder_ / "copy";
    std::filesystem::create_directories(copy);
    std::filesystem::copy_file(file, copy / "cheats.cfg");
    // Comes after the copy, so whatever this switch does to the original file, the copy still has
    // the cheat on and loading it must turn it on again.
    quiet([] { cheats::set_cheat(0, false); });
    quiet([&] { cheats::load_config(copy); });
    EXPECT_TRUE(cheats::is_on(0));
    // The list follows the cheat table and not the order of switching: perfect_balance was turned
    // on first but stands second.
    EXPECT_EQ(cheats::on_list(), "unlock_levels, perfect_balance");
}

} // namespace cheats_model_test
} // namespace zanth::ui::testing
