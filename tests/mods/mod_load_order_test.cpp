// "mods.json" read and written, the load order and enabled sets a scan derives from it, enabling with
// required dependencies, moving a mod, the details lists and the background writer's batching.
#include "mods/mod_manager.h"
#include "mods/mods_json.h"
#include "runtime/stored_roms.h"
#include "tests/mods/file_events.h"
#include "tests/mods/manual_settle.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace mod_load_order_test {

namespace fs = std::filesystem;
using vexil::Version;
using vexil::mods::Dependency;
using vexil::mods::ModManager;
using vexil::mods::ModManifest;

// Each test works in a folder of its own under the system's temporary directory, named from the
// process id and the test name, so that test programs running side by side do not share a
// mods.json.
class ModLoadOrder : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("mod_load_order_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process that died before TearDown can leave a folder of the same name; clearing it
        // keeps an old list or backup out of this test.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Only the path is set here. A test that writes nothing starts with no mod list on disk.
        mods_json = folder / "mods.json";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Binary mode keeps the bytes as given, which the byte-for-byte comparisons and the text with
    // a NUL in it depend on. The stream is a temporary, so the file is flushed and closed when the
    // statement ends, before a manager reads it.
    void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that does not exist reads as an empty string, so tests that care about the difference
    // ask fs::exists as well.
    std::string read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // Adds a mod straight to the manager, with no package on disk. The mod belongs to game index 0
    // and carries no content types, which leaves it switchable while that game runs.
    static void open(ModManager& manager, const std::string& id, bool by_default,
                     std::vector<Dependency> dependencies = {}, bool game_mode = false) {
        ModManifest manifest;
        manifest.mod_id = id;
        manifest.display_name = id + " name";
        manifest.enabled_by_default = by_default;
        manifest.custom_gamemode = game_mode;
        manifest.version = Version{1, 0, 0, {}};
        // The index maps a dependency's id to its place in the vector. It is filled before the
        // vector is moved into the manifest below, because after the move there would be nothing
        // left to read; for a repeated id try_emplace keeps the first place.
        for (std::size_t i = 0; i < dependencies.size(); ++i) {
            manifest.dependency_index.try_emplace(dependencies[i].mod_id, i);
        }
        manifest.dependencies = std::move(dependencies);
        manager.add_opened_mod(std::move(manifest), {}, {0}, {}, {});
    }

    // An empty game id lists the mods of all games, so this is the whole load order and not that
    // of one game.
    static std::vector<std::string> order(ModManager& manager) {
        std::vector<std::string> ids;
        for (const auto& details : manager.list_mod_details("")) ids.push_back(details.mod_id);
        return ids;
    }

    fs::path folder;
    fs::path mods_json;
};

// M2 is the one mod that is off by default. An opened mod absent from "mod_order" counts as new:
// it goes in front and starts as its default says, so M4 leads M3 and M1. A mod that is in
// "mod_order" but not in "enabled_mods" stays off even when its default is on.
TEST_F(ModLoadOrder, TheFileDecidesOrderAndEnabledSetsOnTopOfTheDefaults) {
    const struct {
        const char* name;
        const char* file; // nullptr: no file
        std::vector<std::string> opening;
        std::vector<std::string> order;
        std::vector<std::string> enabled;
        std::string game_mode;
    } cases[] = {
        {"no file", nullptr, {"M1", "M2", "M3"}, {"M1", "M2", "M3"}, {"M1", "M3"}, "kept"},
        {"new mod first",
         R"({"mod_order": ["M3", "M1"], "enabled_mods": ["M1", "M3"]})",
         {"M1", "M4", "M3"},
         {"M4", "M3", "M1"},
         {"M1", "M3", "M4"},
         "kept"},
        {"listed stays off",
         R"({"mod_order": ["M1", "M3"], "enabled_mods": []})",
         {"M1", "M3"},
         {"M1", "M3"},
         {},
         "kept"},
        {"a game mode of another type empties it",
         R"({"enabled_mods": ["M2"], "latest_game_mode": null})",
         {"M1", "M2", "M3"},
         {"M1", "M2", "M3"},
         {"M1", "M2", "M3"},
         ""},
        {"game mode read",
         R"({"latest_game_mode": "M2"} trailing text is not looked at)",
         {"M1"},
         {"M1"},
         {"M1"},
         "M2"},
        {"no object", R"(["M2"])", {"M1", "M2"}, {"M1", "M2"}, {"M1"}, "kept"},
    };
    for (const auto& c : cases) {
        // The previous case may have left its file behind, and the case without a file needs it
        // gone.
        fs::remove(mods_json);
        if (c.file != nullptr) write(mods_json, c.file);
        ModManager manager;
        manager.set_mods_json_path(mods_json);
        // Set before loading, so that the three outcomes can be told apart: a missing key leaves
        // "kept", a value of another type gives an empty string, and a string replaces it.
        manager.set_latest_game_mode("kept");
        for (const std::string& id : c.opening) open(manager, id, id != "M2");
        manager.load_mods_config();
        EXPECT_EQ(order(manager), c.order) << c.name;
        // The opened mods are walked, not the expected ones, so that a mod which is on and should
        // be off is noticed too.
        for (const std::string& id : c.opening) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
            EXPECT_EQ(manager.is_mod_enabled(id), expected) << c.name << " " << id;
        }
        EXPECT_EQ(manager.get_latest_game_mode(), c.game_mode) << c.name;
        // The index asked by id has to agree with the position in the details list, for each mod
        // of the case.
        for (std::size_t position = 0; position < c.order.size(); ++position) {
            EXPECT_EQ(manager.get_mod_order_index(c.order[position]), static_cast<std::int64_t>(position));
        }
    }
}

TEST_F(ModLoadOrder, ABrokenFileFallsBackToItsBackup) {
    // The text stops after a comma, so it does not parse even though its enabled set could be made
    // out by eye.
    write(mods_json, R"({"enabled_mods": ["M2"], )");
    write(folder / "mods.json.bak", R"({"enabled_mods": ["M2"], "mod_order": ["M2", "M1"]})");
    ModManager manager;
    manager.set_mods_json_path(mods_json);
    // Both mods are off by default and opened in the order M1, M2. An enabled M2 in first place
    // can therefore come only from the backup.
    open(manager, "M1", false);
    open(manager, "M2", false);
    manager.load_mods_config();
    EXPECT_EQ(order(manager), (std::vector<std::string>{"M2", "M1"}));
    EXPECT_TRUE(manager.is_mod_enabled("M2"));
    EXPECT_EQ(read(mods_json), R"({"enabled_mods": ["M2"], )") << "reading never rewrites";
}

// A mod list that cannot be read is named once at each start, with why, what is used instead and
// what the player can do, and is still on disk, byte for byte, after two starts and their end-of-run
// saves: a list the defaults made up never replaces it or its backup. When the mod list changes, the
// new list is written and the damaged one becomes the backup.
TEST_F(ModLoadOrder, ADamagedListSurvivesStartsUntilThePlayerChangesIt) {
    // The undamaged text from which several cases are cut or altered. Its keys are in alphabetical
    // order, so "enabled_mods" comes first.
    const std::string good = vexil::mods::mods_json_text("M1", {"M2"}, {"M2", "M1"});
    std::string one_nul = good;
    // The search finds the opening quote of the first "M2", which is the entry in "enabled_mods".
    // Two characters further is the digit, so the id becomes an M followed by a NUL byte.
    one_nul[one_nul.find("\"M2\"") + 2] = '\0';
    const zip_test::Bytes noise = zip_test::noise(300, 11);
    // The cuts are chosen for the parser's error. The good text has 127 characters: its first 63
    // end inside the key "latest_game_mode", leaving a string open, while its first 20 end right
    // after the closing quote of "enabled_mods", where input simply runs out. "7 mods" does parse,
    // as the number 7 with trailing text ignored, and is refused for not being an object.
    const struct {
        const char* what;
        std::string file;
        const char* reason;
        std::string backup; // empty: none
        bool from_backup;
    } cases[] = {
        // The parser's own words, its backslash not doubled.
        {"one NUL in a mod id", one_nul, "control character U+0000 (NUL) must be escaped to \\u0000);", "",
         false},
        {"random bytes", std::string(noise.begin(), noise.end()), "parse error", "", false},
        {"cut short", good.substr(0, good.size() / 2), "missing closing quote", "", false},
        {"a number and then text", "7 mods", "no JSON object", "", false},
        {"a number among the enabled mods",
         R"({"enabled_mods":["M1","M2",1],"latest_game_mode":"","mod_order":["M2","M1"]})",
         "\"enabled_mods\" is not an array of strings", "", false},
        {"a string for the order", R"({"enabled_mods":["M2"],"latest_game_mode":"","mod_order":"M2"})",
         "\"mod_order\" is not an array of strings", "", false},
        {"a list of another shape, with a good backup", R"({"enabled_mods":{"M2":true}})",
         "\"enabled_mods\" is not an array of strings", vexil::mods::mods_json_text("", {"M1", "M2"}, {}),
         true},
        {"cut short, with a good backup", good.substr(0, 20), "unexpected end of input",
         vexil::mods::mods_json_text("", {"M1", "M2"}, {}), true},
    };
    const fs::path backup = folder / "mods.json.bak";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The third start of the previous case turned its damaged list into the backup, so this
        // has to go before a case that expects none.
        fs::remove(backup);
        write(mods_json, c.file);
        if (!c.backup.empty()) write(backup, c.backup);
        // Starts 0 and 1 must leave the disk untouched; start 2 makes the change that permits a
        // write. Each start has a new manager, so nothing but the files carries over from one to
        // the next.
        for (int start = 0; start < 3; ++start) {
            ModManager manager;
            manager.set_mods_json_path(mods_json);
            open(manager, "M1", true);
            open(manager, "M2", false);
            // Capturing begins after the mods are opened, so the text holds only what loading
            // prints.
            testing::internal::CaptureStderr();
            manager.load_mods_config();
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            // A position of 0 means that the line begins with this text, which names the damaged
            // file in full.
            EXPECT_EQ(said.find("[zanth] mods: " + mods_json.string() + " cannot be read ("), 0u) << said;
            EXPECT_NE(said.find(c.reason), std::string::npos) << said;
            // What is used meanwhile, and what the player can do about it.
            const std::string instead = c.from_backup ? "using its backup " + backup.string()
                                                      : std::string("starting every mod as its default says");
            // Together with the start and the single line break checked above, this pins the
            // message down except for the reason between the parentheses.
            EXPECT_TRUE(said.ends_with("); " + instead +
                                       " and saving no mod list until the file is fixed or removed\n"))
                << said;
            // M2 is the mod that tells the two sources apart: it is off by default and on in the
            // backup. M1 is on in both.
            EXPECT_EQ(manager.is_mod_enabled("M2"), c.from_backup) << "the backup's list, or the defaults";
            EXPECT_TRUE(manager.is_mod_enabled("M1"));
            // The game starts, and the run ends; at the third start the player switches M2.
            manager.set_latest_game_mode("M1");
            // M2 is switched to the opposite of its present state, so that this is a real change
            // in either kind of case. Setting the game mode alone, as the first two starts do, is
            // not enough to replace a damaged list.
            if (start == 2) manager.enable_mod("M2", !c.from_backup, true);
            testing::internal::CaptureStderr();
            manager.flush_config_saves();
            // The damage was reported at loading, and the save at the end of the run must not
            // report it a second time.
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            if (start < 2) {
                EXPECT_EQ(read(mods_json), c.file) << "after start " << start + 1;
                // A backup must neither appear nor vanish. Copying the damaged file aside would
                // already overwrite the player's good list.
                EXPECT_EQ(fs::exists(backup), !c.backup.empty());
                if (!c.backup.empty()) {
                    EXPECT_EQ(read(backup), c.backup);
                }
            }
        }
        // With a backup the run started with M1 and M2 on and M2 was switched off. Without one it
        // started with M1 alone and M2 was switched on.
        const std::unordered_set<std::string> enabled = c.from_backup
                                                            ? std::unordered_set<std::string>{"M1"}
                                                            : std::unordered_set<std::string>{"M1", "M2"};
        // The order is the one in which the mods were opened, since the backups list no order and
        // the damaged file's M2, M1 is not recovered.
        EXPECT_EQ(read(mods_json), vexil::mods::mods_json_text("M1", enabled, {"M1", "M2"}));
        EXPECT_EQ(read(backup), c.file) << "the damaged list is the backup now";
        EXPECT_FALSE(fs::exists(folder / "mods.json.temp"));
    }
}

// A mod whose package is missing or broken keeps its entries, enabled and in place in the order, so
// that it comes back as it was once the package is fixed; the file and its backup both keep them.
TEST_F(ModLoadOrder, EntriesOfModsThatDidNotOpenAreKeptInPlace) {
    // "late" is in the order but not enabled, unlike "gone" and "broken". None of the three is
    // opened in the first run.
    write(mods_json,
          vexil::mods::mods_json_text("", {"gone", "M1", "broken"}, {"broken", "M1", "gone", "M2", "late"}));
    {
        // The inner block ends the first run before the file is looked at and the second manager
        // starts.
        ModManager manager;
        manager.set_mods_json_path(mods_json);
        open(manager, "M2", true);
        open(manager, "M1", false);
        open(manager, "M3", true);
        // Loading returns the enabled mods that did not open. "late" is missing from the answer
        // because it was not enabled.
        EXPECT_EQ(manager.load_mods_config(), (std::vector<std::string>{"broken", "gone"}));
        // M3 is new and goes first; the listed mods follow in the file's relative order, with the
        // unopened ones left out of the details.
        EXPECT_EQ(order(manager), (std::vector<std::string>{"M3", "M1", "M2"}));
        EXPECT_TRUE(manager.is_mod_enabled("M1"));
        EXPECT_FALSE(manager.is_mod_enabled("M2")) << "listed and not enabled";
        manager.set_latest_game_mode("M3");
        // The later value replaces the earlier one before anything is flushed, so the file holds
        // M1.
        manager.set_latest_game_mode("M1");
        manager.flush_config_saves();
    }
    // The opened mods M3, M1, M2 are merged back among the unopened ones. M3 lands directly before
    // M1, the mod it precedes in the load order, so "broken" keeps its place at the front. M3 also
    // joins the enabled set, because it started on by default.
    EXPECT_EQ(read(mods_json), vexil::mods::mods_json_text("M1", {"gone", "M1", "M3", "broken"},
                                                           {"broken", "M3", "M1", "gone", "M2", "late"}));
    // The package is back.
    ModManager manager;
    manager.set_mods_json_path(mods_json);
    // All four are off by default this time, so whatever is on was read from the file.
    for (const char* id : {"M1", "M2", "M3", "gone"}) open(manager, id, false);
    EXPECT_EQ(manager.load_mods_config(), std::vector<std::string>{"broken"});
    // "gone" takes up its saved place between M1 and M2 instead of moving to the front as a new
    // mod would.
    EXPECT_EQ(order(manager), (std::vector<std::string>{"M3", "M1", "gone", "M2"}));
    EXPECT_TRUE(manager.is_mod_enabled("gone"));
}

TEST_F(ModLoadOrder, TheWrittenFormIsIndentedSortedAndEndsAtTheBrace) {
    // What Python's json.dumps(..., indent=4, ensure_ascii=False) gives for the same content.
    ASSERT_TRUE(vexil::mods::write_mods_json(mods_json, "m\xC3\xA9", {"b", "a"}, {}));
    // The set is given as b, a and comes out sorted, which makes the text independent of the hash
    // order. The accented letter stays as its two UTF-8 bytes without an escape, an empty list
    // takes no lines of its own, and no line break follows the last brace.
    std::string text = read(mods_json);
    EXPECT_EQ(text, "{\n    \"enabled_mods\": [\n        \"a\",\n        \"b\"\n    ],\n"
                    "    \"latest_game_mode\": \"m\xC3\xA9\",\n    \"mod_order\": []\n}");
    // The second content differs from the first, so the comparison below shows which of the two
    // went into the backup.
    ASSERT_TRUE(vexil::mods::write_mods_json(mods_json, "", {}, {"x"}));
    EXPECT_EQ(read(folder / "mods.json.bak"), text) << "the previous file is kept";
    EXPECT_FALSE(fs::exists(folder / "mods.json.temp"));
}

TEST_F(ModLoadOrder, EnablingActivatesRequiredDependenciesOnlyAndDisablingRebuilds) {
    ModManager manager;
    // The issue covers versions up to 9.0.0, so the 1.0.0 that M1 asks for falls under it.
    manager.register_mod_issue("flawed", 1, Version{9, 0, 0, {}});
    // In each dependency the last member says whether it is optional. M1 requires M2 and M2
    // requires M4, which gives a chain of two steps to follow.
    open(manager, "M1", false, {{"M2", {}, false}, {"M3", {}, true}, {"flawed", {1, 0, 0, {}}, false}});
    open(manager, "M2", false, {{"M4", {}, false}});
    open(manager, "M3", false);
    open(manager, "M4", false);
    open(manager, "M5", false, {{"M2", {}, false}});
    manager.enable_mod("M1", true, false);
    EXPECT_TRUE(manager.is_mod_enabled("M1"));
    // Mods switched on for another's sake are kept apart from those the player enabled, so that
    // they can be withdrawn when nobody needs them.
    EXPECT_TRUE(manager.is_mod_auto_enabled("M2"));
    EXPECT_TRUE(manager.is_mod_auto_enabled("M4")) << "required through M2";
    EXPECT_FALSE(manager.is_mod_auto_enabled("M3")) << "optional";
    EXPECT_FALSE(manager.is_mod_auto_enabled("flawed")) << "known issue";
    manager.enable_mod("M5", true, false);
    // M2 is now required by M5 alone. The automatic set is worked out again from the mods still
    // enabled, so removing M1 must not take M2 along.
    manager.enable_mod("M1", false, false);
    EXPECT_TRUE(manager.is_mod_auto_enabled("M2")) << "M5 still requires it";
    // With M5 off no enabled mod is left to start from, so both M2 and M4, two steps away, drop
    // out.
    manager.enable_mod("M5", false, false);
    EXPECT_FALSE(manager.is_mod_auto_enabled("M2"));
    EXPECT_FALSE(manager.is_mod_auto_enabled("M4"));
    // An id that was not opened is ignored and leaves no entry in the enabled set.
    manager.enable_mod("nobody", true, false);
    EXPECT_FALSE(manager.is_mod_enabled("nobody"));
}

// Two conditions are tested apart: "code" belongs to the running game but carries content that
// cannot be toggled, while "foreign" has no content and belongs to game index 1.
TEST_F(ModLoadOrder, WhileAGameRunsOnlyToggleableModsOfThatGameSwitch) {
    ModManager manager;
    open(manager, "plain", false);
    ModManifest code;
    code.mod_id = "code";
    manager.add_opened_mod(std::move(code), {}, {0}, {manager.code_content_type()}, {});
    ModManifest foreign;
    foreign.mod_id = "foreign";
    manager.add_opened_mod(std::move(foreign), {}, {1}, {}, {});
    manager.set_active_game(0);
    for (const char* id : {"plain", "code", "foreign"}) manager.enable_mod(id, true, false);
    EXPECT_TRUE(manager.is_mod_enabled("plain"));
    EXPECT_FALSE(manager.is_mod_enabled("code")) << "code cannot be switched while a game runs";
    EXPECT_FALSE(manager.is_mod_enabled("foreign")) << "not for the running game";
    // no_position stands for no running game, and with it the restriction on "code" is lifted.
    manager.set_active_game(vexil::mods::no_position);
    manager.enable_mod("code", true, false);
    EXPECT_TRUE(manager.is_mod_enabled("code"));
}

TEST_F(ModLoadOrder, GameModesCountActiveModsUnlessDisabledOnesAreAsked) {
    ModManager manager;
    // The first registered game gets index 0, which is the index the open helper gives its mods.
    manager.register_game("zanth1");
    open(manager, "mode_a", false, {}, true);
    open(manager, "mode_b", false, {}, true);
    open(manager, "needs_b", false, {{"mode_b", {}, false}});
    EXPECT_EQ(manager.count_custom_game_modes("zanth1", false), 0u);
    EXPECT_EQ(manager.count_custom_game_modes("zanth1", true), 2u);
    // needs_b is no game mode itself. Enabling it switches on mode_b as a dependency, and that is
    // the one counted.
    manager.enable_mod("needs_b", true, false);
    EXPECT_EQ(manager.count_custom_game_modes("zanth1", false), 1u) << "auto-enabled counts";
    // A game id that was not registered matches no mods: it gives a count of 0 and an empty list,
    // not the full list that an empty id gives.
    EXPECT_EQ(manager.count_custom_game_modes("other", true), 0u);
    EXPECT_EQ(manager.list_mod_details("other").size(), 0u);
    ASSERT_TRUE(manager.mod_details("mode_a").has_value());
    EXPECT_TRUE(manager.mod_details("mode_a")->custom_gamemode);
    EXPECT_FALSE(manager.mod_details("missing").has_value());
}

TEST_F(ModLoadOrder, MovingAModCountsOnlyTheGamesModsAndClamps) {
    ModManager manager;
    manager.register_game("zanth1");
    manager.register_game("other");
    for (const char* id : {"A", "B", "C", "D"}) open(manager, id, false);
    // X belongs to the second game and is opened last, so the starting order is A, B, C, D, X.
    ModManifest foreign;
    foreign.mod_id = "X";
    manager.add_opened_mod(std::move(foreign), {}, {1}, {}, {});
    manager.load_mods_config();
    // The cases build on each other, each starting from the order the previous one left. Moving A
    // to 1 shows the counting: with A taken out the list is X, D, B, C, and among the mods of
    // zanth1 D is 0 and B is 1, so A goes before B. Position 9 is past the end and puts A behind
    // even the other game's X; -5 acts as 0, and the unknown zz moves nothing.
    const struct {
        const char* game;
        const char* mod;
        std::int64_t position;
        std::vector<std::string> order;
    } cases[] = {
        {"zanth1", "D", 0, {"D", "A", "B", "C", "X"}}, {"zanth1", "D", -5, {"D", "A", "B", "C", "X"}},
        {"zanth1", "A", 9, {"D", "B", "C", "X", "A"}}, {"", "X", 0, {"X", "D", "B", "C", "A"}},
        {"zanth1", "A", 1, {"X", "D", "A", "B", "C"}}, {"zanth1", "zz", 0, {"X", "D", "A", "B", "C"}},
    };
    for (const auto& c : cases) {
        manager.set_mod_index(c.game, c.mod, c.position);
        EXPECT_EQ(order(manager), c.order) << c.mod << " to " << c.position;
    }
}

// The background writer, with bursts that settle when the test says so.
class ModConfigWriter : public ModLoadOrder {
protected:
    // The base class has to run first, since it sets and creates the folder that is then made the
    // program's settings folder. Option files of mods go into its mod_config subfolder.
    void SetUp() override {
        ModLoadOrder::SetUp();
        vexil::set_config_folder(folder);
        fs::create_directories(folder / "mod_config");
    }
    // The settings folder is reset before the directory is deleted, so that a later test does not
    // inherit a path that is gone.
    void TearDown() override {
        vexil::set_config_folder({});
        ModLoadOrder::TearDown();
    }

    // A mod with the one option "fast" (off by default).
    static void open_configured(ModManager& manager, const std::string& id) {
        vexil::config::Config config;
        config.set_id(id);
        config.add_bool_option("fast", "Fast", "", false, false);
        ModManifest manifest;
        manifest.mod_id = id;
        manager.add_opened_mod(std::move(manifest), std::move(config), {0}, {}, {});
    }
    fs::path mod_file(const std::string& id) { return folder / "mod_config" / (id + ".json"); }
    // Looks for the option in the written text, spacing included. A missing file reads as empty
    // and therefore counts as not stored.
    bool fast_stored(const std::string& id) {
        return read(mod_file(id)).find("\"fast\": true") != std::string::npos;
    }

    // As a member of the fixture it outlives the managers that the test bodies create with it.
    mod_test::ManualSettle settle;
};

TEST_F(ModConfigWriter, ABurstIsMergedIntoOneWritePerFileModFilesFirst) {
    ModManager manager(settle);
    manager.set_mods_json_path(mods_json);
    open_configured(manager, "M1");
    open_configured(manager, "M2");
    manager.load_mods_config();
    // Watching starts after the mods are opened and loaded, so only what the burst itself writes
    // is recorded. Both folders exist by now.
    mod_test::FileEvents events({folder, folder / "mod_config"});
    // Two values for one option of one file: only the last, true, may reach the disk. The next two
    // requests name an option and a mod that do not exist, and must add no file.
    manager.set_mod_config_value("M1", "fast", false);
    manager.set_mod_config_value("M1", "fast", true);
    manager.set_mod_config_value_at(0, "missing", true);
    manager.set_mod_config_value("nobody", "fast", true);
    manager.set_latest_game_mode("M1");
    // The game mode, the enabled set and the order all live in mods.json, so these three changes
    // share one write.
    manager.enable_mod("M2", true, true);
    manager.set_mod_index("", "M2", 0);
    settle.settle();
    EXPECT_TRUE(fast_stored("M1"));
    EXPECT_FALSE(fs::exists(mod_file("M2"))) << "M2's values were never set";
    EXPECT_FALSE(fs::exists(mod_file("nobody")));
    // A finished file is renamed into place, so each rename stands for one completed write.
    // Neither file existed before the burst, hence there is no backup to make.
    EXPECT_EQ(events.renamed_into(), (std::vector<std::string>{"M1.json", "mods.json"}))
        << "one write per file, the mod's first";
    EXPECT_EQ(read(mods_json), vexil::mods::mods_json_text("M1", {"M2"}, {"M2", "M1"}));
}

TEST_F(ModConfigWriter, AnEndDropsTheUnsettledBurstAndAFlushWritesAtOnce) {
    {
        // The block ends without settling, which destroys the manager while its requests are still
        // waiting.
        ModManager manager(settle);
        manager.set_mods_json_path(mods_json);
        open_configured(manager, "M1");
        manager.set_mod_config_value("M1", "fast", true);
        manager.set_latest_game_mode("dropped");
    }
    EXPECT_FALSE(fs::exists(mod_file("M1")));
    EXPECT_FALSE(fs::exists(mods_json));
    ModManager manager(settle);
    manager.set_mods_json_path(mods_json);
    open_configured(manager, "M1");
    manager.set_mod_config_value("M1", "fast", true);
    manager.set_latest_game_mode("flushed");
    // The flush writes what is pending itself and does not wait for the burst to settle, which the
    // test does not cause at any point.
    manager.flush_config_saves();
    EXPECT_TRUE(fast_stored("M1"));
    EXPECT_NE(read(mods_json).find("flushed"), std::string::npos);
    EXPECT_EQ(settle.batches_written(), 0u) << "the writer itself never settled";
}

// A settings folder that takes no more files is stood in for by a folder where a file goes (the tests
// run as root, which no permission stops). The end-of-run write of the mod list and of a mod's option
// file then fails with one line each naming the file, leaves both files and their backups as they
// were, and leaves no temporary file behind.
TEST_F(ModConfigWriter, AWriteThatFailsIsNamedOnceAndLeavesNoTemporaryFile) {
    // The two arrays run in parallel: contents[i] is the valid starting text of files[i].
    const fs::path files[] = {mods_json, mod_file("M1")};
    const std::string contents[] = {vexil::mods::mods_json_text("", {"M1"}, {"M1"}),
                                    R"({"mod_id": "M1", "storage": {"fast": false}})"};
    const struct {
        const char* what;
        std::string in_the_way; // appended to each file's name: a folder stands there
    } cases[] = {
        {"the temporary copy cannot be made", ".temp"},
        {"the backup cannot be kept", ".bak"},
        {"the file cannot be replaced", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The end of each round deletes the files, so they are laid down again before the next
        // manager loads them.
        for (int i = 0; i < 2; ++i) write(files[i], contents[i]);
        ModManager manager(settle);
        manager.set_mods_json_path(mods_json);
        open_configured(manager, "M1");
        open_configured(manager, "M2");
        // Loading happens while the files are still intact. The failures that follow then concern
        // writing only, and the list does not count as damaged, which would suppress its save.
        manager.load_mods_config();
        for (const fs::path& file : files) {
            // With an empty suffix the blocked path is the file itself, which is removed and
            // replaced by a folder.
            const fs::path blocked = file.string() + c.in_the_way;
            fs::remove(blocked);
            // Not empty, so that no rename can take its name.
            fs::create_directories(blocked / "kept");
        }
        // One change for each file: the option goes to M1's file and the enabled mod to mods.json,
        // so the flush has two writes to attempt.
        manager.set_mod_config_value("M1", "fast", true);
        manager.enable_mod("M2", true, true);
        testing::internal::CaptureStderr();
        manager.flush_config_saves();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(files[i].filename().string());
            EXPECT_NE(said.find("[zanth] mods: " + files[i].string() + " was not written ("),
                      std::string::npos)
                << said;
            // In the last case a folder stands where the file was, so there is no old content to
            // compare.
            if (!c.in_the_way.empty()) {
                EXPECT_EQ(read(files[i]), contents[i]);
            }
            // In the first case the blocking folder itself bears the .temp name and is expected to
            // be there.
            if (c.in_the_way != ".temp") {
                EXPECT_FALSE(fs::exists(files[i].string() + ".temp"));
            }
            // The obstacles are folders with something in them, so they need remove_all; left in
            // place they would block the next case as well.
            for (const char* suffix : {"", ".temp", ".bak"}) fs::remove_all(files[i].string() + suffix);
        }
    }
}

// The program's own settle time, in real time: a burst is written once, after it settled.
TEST_F(ModConfigWriter, ARealBurstIsWrittenOnceAfterASecondOfQuiet) {
    // No settle object is passed, so this manager uses its built-in waiting time.
    ModManager manager;
    manager.set_mods_json_path(mods_json);
    open_configured(manager, "M1");
    // The middle value differs, so the requests are real changes. Had they been written
    // separately, a later write would have left the earlier file as a backup.
    for (bool value : {true, false, true}) manager.set_mod_config_value("M1", "fast", value);
    // Polls every 10 milliseconds for at most 3000 rounds, about 30 seconds, so a slow machine
    // passes and a write that does not come still ends the test.
    for (int i = 0; i < 3000 && !fs::exists(mod_file("M1")); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(fast_stored("M1"));
    EXPECT_FALSE(fs::exists(mod_file("M1").string() + ".bak")) << "one write for the burst";
}

} // namespace mod_load_order_test
