// What the manager answers about its opened mods: details in load order, custom game modes, the
// state of a mod's dependencies, option values, imports, and the dependency check of a load with the
// handler of a call into an absent optional dependency.
#include "mods/mod_api.h"
#include "mods/mod_dependencies.h"
#include "mods/mod_manager.h"
#include "runtime/game_status.h"
#include "runtime/stored_roms.h"
#include "tests/host/temp_folder.h"
#include "tests/mods/manual_settle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mod_context_test {

using vexil::Version;
using vexil::mods::Dependency;
using vexil::mods::DependencyFailure;
using vexil::mods::DependencyStatus;
using vexil::mods::ModLoadError;
using vexil::mods::ModManager;
using vexil::mods::ModManifest;

// Builds mod managers from small in-memory manifests, with no package on disk, and compares their
// answers with values worked out by hand. A spec goes through open(), which turns it into a
// manifest and appends it to a manager, so the order of the open() calls fixes the positions that
// calls such as get_dependency_status_at and opened_mod take. The tests before the last use
// managers of their own, with a ManualSettle that lets them decide when queued file writes run.
// The last one works on the process-wide manager, so it takes its mutex to set it up and closes
// the mods again afterwards.
struct ModSpec {
    std::string id;
    Version version;
    std::vector<Dependency> dependencies = {};
    // Positions in the order of register_game calls, not names. The default puts a mod in the
    // first registered game; {0, 1} puts it in the first two.
    std::vector<std::size_t> games = {0};
    bool custom_gamemode = false;
};

void open(ModManager& manager, const ModSpec& spec, vexil::config::Config config = {}) {
    ModManifest manifest;
    manifest.mod_id = spec.id;
    manifest.display_name = spec.id + " name";
    manifest.description = spec.id + " does things";
    manifest.short_description = "short " + spec.id;
    manifest.authors = {"Ann", "Bo"};
    manifest.version = spec.version;
    manifest.custom_gamemode = spec.custom_gamemode;
    manifest.dependencies = spec.dependencies;
    // try_emplace keeps the first index of a repeated id, so with "lib" listed at 0 and again at 2
    // the lookup leads to entry 0. Plain assignment would let the last listing win and turn the
    // dependency status results around.
    for (std::size_t i = 0; i < spec.dependencies.size(); ++i) {
        manifest.dependency_index.try_emplace(spec.dependencies[i].mod_id, i);
    }
    manager.add_opened_mod(std::move(manifest), std::move(config), spec.games, {}, {});
}

std::vector<std::string> ids_of(const std::vector<vexil::mods::ModDetails>& details) {
    std::vector<std::string> ids;
    for (const auto& entry : details) ids.push_back(entry.mod_id);
    return ids;
}

TEST(ModContext, DetailsCopyTheManifestAndListInLoadOrderByGame) {
    mod_test::ManualSettle settle;
    ModManager manager(settle);
    manager.register_game("zanth1");
    manager.register_game("other");
    open(manager, {"a", {1, 2, 0, "-rc"}, {{"b", {1, 0, 0, {}}, false}, {"c", {}, true}}});
    open(manager, {"b", {}, {}, {1}});
    open(manager, {"c", {}, {}, {0, 1}});
    manager.load_mods_config();
    // Moves the mod opened last to the front, so a, b, c becomes c, a, b. The lists below can then
    // tell load order from opening order.
    manager.set_mod_index("", "c", 0);

    EXPECT_EQ(ids_of(manager.list_mod_details("")), (std::vector<std::string>{"c", "a", "b"}));
    // The same order with the mods of other games left out: b belongs to game 1 alone and drops
    // out here, while c belongs to both games and shows up in either list.
    EXPECT_EQ(ids_of(manager.list_mod_details("zanth1")), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(ids_of(manager.list_mod_details("other")), (std::vector<std::string>{"c", "b"}));
    EXPECT_TRUE(manager.list_mod_details("never_registered").empty());

    const auto details = manager.mod_details("a");
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->display_name, "a name");
    EXPECT_EQ(details->description, "a does things");
    EXPECT_EQ(details->short_description, "short a");
    EXPECT_EQ(details->version.to_string(), "1.2.0-rc");
    EXPECT_EQ(details->authors, (std::vector<std::string>{"Ann", "Bo"}));
    ASSERT_EQ(details->dependencies.size(), 2u);
    EXPECT_EQ(details->dependencies[1].mod_id, "c");
    EXPECT_TRUE(details->dependencies[1].optional);
    EXPECT_TRUE(details->runtime_toggleable) << "a mod without content";
    EXPECT_FALSE(manager.mod_details("missing").has_value());
}

TEST(ModContext, CustomGameModesCountActiveModsUnlessDisabledOnesAreAsked) {
    mod_test::ManualSettle settle;
    ModManager manager(settle);
    manager.register_game("zanth1");
    open(manager, {"mode_a", {}, {}, {0}, true});
    open(manager, {"mode_b", {}, {}, {0}, true});
    open(manager, {"needs_b", {}, {{"mode_b", {}, false}}});
    open(manager, {"elsewhere", {}, {}, {1}, true});
    // Nothing is enabled at first, so counts without disabled mods start at 0. With them "zanth1"
    // has mode_a and mode_b, and the empty name adds "elsewhere" for 3. "other" is not registered
    // in this test, so it counts 0 although "elsewhere" sits at game position 1.
    const struct {
        const char* game;
        bool include_disabled;
        std::size_t before;
        std::size_t after; // once needs_b brought mode_b in
    } cases[] = {
        {"zanth1", false, 0, 1}, {"zanth1", true, 2, 2}, {"", true, 3, 3},
        {"", false, 0, 1},       {"other", true, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(manager.count_custom_game_modes(c.game, c.include_disabled), c.before) << c.game;
    }
    // needs_b is no game mode itself, yet enabling it pulls in its required dependency mode_b.
    // That raises the active count from 0 to 1 and leaves the counts that include disabled mods as
    // they were.
    manager.enable_mod("needs_b", true, false);
    EXPECT_TRUE(manager.is_mod_auto_enabled("mode_b"));
    for (const auto& c : cases) {
        EXPECT_EQ(manager.count_custom_game_modes(c.game, c.include_disabled), c.after) << c.game;
    }
}

TEST(ModContext, DependencyStatusComparesNumbersOfLoadedModsOnly) {
    mod_test::ManualSettle settle;
    ModManager manager(settle);
    // "lib" is listed but not opened in this manager, and "extra" is opened further down but not
    // marked as loaded. Both must answer NotLoaded, whether the dependency is required or
    // optional.
    open(manager,
         {"user", {}, {{"lib", {1, 2, 0, {}}, false}, {"extra", {}, true}, {"lib", {9, 0, 0, {}}, false}}});
    open(manager, {"other", {}});
    open(manager, {"extra", {}});
    EXPECT_EQ(manager.get_dependency_status_at(0, "lib"), DependencyStatus::NotLoaded) << "before any load";
    manager.add_loaded_mod("other");
    EXPECT_EQ(manager.get_dependency_status_at(0, "other"), DependencyStatus::NotADependency)
        << "loaded, but not listed";
    EXPECT_EQ(manager.get_dependency_status_at(0, "extra"), DependencyStatus::NotLoaded)
        << "optional, opened";
    // Measured against 1.2.0. 1.10.0 passes because 10 > 2 as numbers, though it would sort lower
    // as text; 1.1.9 fails on the minor number whatever its patch; 0.99.99 fails on the major
    // number; "-beta" plays no part, so 1.2.0-beta is met.
    const struct {
        Version loaded;
        DependencyStatus status;
    } cases[] = {
        {{1, 10, 0, {}}, DependencyStatus::Met},
        {{1, 1, 9, {}}, DependencyStatus::TooOld},
        {{1, 2, 0, "-beta"}, DependencyStatus::Met},
        {{0, 99, 99, {}}, DependencyStatus::TooOld},
    };
    for (const auto& c : cases) {
        ModManager with_lib(settle);
        // If the second listing, 9.0.0, were the one consulted, all four cases would come out as
        // TooOld and the two Met rows would fail.
        open(with_lib, {"user", {}, {{"lib", {1, 2, 0, {}}, false}, {"lib", {9, 0, 0, {}}, false}}});
        open(with_lib, {"lib", c.loaded});
        with_lib.add_loaded_mod("lib");
        EXPECT_EQ(with_lib.get_dependency_status_at(0, "lib"), c.status)
            << c.loaded.to_string() << " (the first listing counts)";
    }
    // Pins the numeric value, so inserting or reordering enumerators ahead of TooOld fails here.
    EXPECT_EQ(static_cast<std::uint32_t>(DependencyStatus::TooOld), 3u);
}

TEST(ModContext, OptionValuesRoundTripAndEverySetQueuesTheModsFile) {
    zanth_test::TempFolder folder;
    vexil::set_config_folder(folder.path());
    std::filesystem::create_directories(folder.path() / "mod_config");
    mod_test::ManualSettle settle;
    {
        // The inner block destroys the manager while the config folder is still set; the folder is
        // reset only afterwards.
        ModManager manager(settle);
        vexil::config::Config config;
        config.set_id("m");
        config.add_enum_option("quality", "Quality", "", {{0, "low", "Low"}, {1, "high", "High"}}, 0, false);
        config.add_number_option("scale", "Scale", "", 0, 10, 0.5, 1, false, 1, false);
        config.add_string_option("title", "Title", "", "Ann", false);
        config.add_bool_option("fast", "Fast", "", false, false);
        open(manager, {"m", {}}, std::move(config));
        using vexil::config::ConfigValue;
        // One value per option type, in the order of ids below: a 32-bit unsigned for the enum, a
        // double, a string and a bool. None equals the option's starting value, so a set that did
        // nothing would be noticed.
        const ConfigValue values[] = {ConfigValue{std::uint32_t{1}}, ConfigValue{2.5},
                                      ConfigValue{std::string("Bo")}, ConfigValue{true}};
        const char* const ids[] = {"quality", "scale", "title", "fast"};
        for (std::size_t i = 0; i < 4; ++i) {
            // Alternates the two setters: "quality" and "title" are set by mod id, "scale" and
            // "fast" by position. Both getters then read each value, so the two ways of addressing
            // a mod must reach the same storage.
            if (i % 2 == 0) {
                manager.set_mod_config_value("m", ids[i], values[i]);
            } else {
                manager.set_mod_config_value_at(0, ids[i], values[i]);
            }
            EXPECT_EQ(manager.get_mod_config_value_at(0, ids[i]), values[i]) << ids[i];
            EXPECT_EQ(manager.get_mod_config_value("m", ids[i]), values[i]) << ids[i];
        }
        EXPECT_EQ(manager.get_mod_config_value_at(1, "fast"), ConfigValue{}) << "index past the end";
        EXPECT_EQ(manager.get_mod_config_value("nobody", "fast"), ConfigValue{});
        EXPECT_EQ(manager.get_mod_config_value("m", "missing"), ConfigValue{});
        // Only position 0 exists, so this set must be dropped. "fast" was set to true in the loop
        // and has to stay true.
        manager.set_mod_config_value_at(1, "fast", ConfigValue{false});
        EXPECT_EQ(manager.get_mod_config_value("m", "fast"), ConfigValue{true});
        // Runs the writes queued by the loop before the file is removed. Otherwise the file found
        // at the end could stem from one of those earlier sets instead of the one for "missing".
        settle.settle();
        std::filesystem::remove(folder.path() / "mod_config" / "m.json");
        // An option the schema lacks changes nothing but still writes the mod's file.
        manager.set_mod_config_value_at(0, "missing", ConfigValue{true});
        settle.settle();
        EXPECT_TRUE(std::filesystem::exists(folder.path() / "mod_config" / "m.json"));
    }
    vexil::set_config_folder({});
}

// What a content type's on_enabled hook (run with the mod state lock held) saw of a guest thread that
// read and set an option of the mod meanwhile.
struct OptionAccessDuringStateLock {
    ModManager* manager = nullptr;
    bool finished = false;
    vexil::config::ConfigValue read_before;
    vexil::config::ConfigValue read_after;
    std::future<void> calls; // joined once the lock is released, so a waiting call cannot hang the test
};
// The hook's signature has no room for test data, so it finds the test's record through this
// pointer. It must be set before enable_mod runs the hook and cleared before the record goes out
// of scope.
OptionAccessDuringStateLock* option_access = nullptr;

void read_and_set_option_on_another_thread(ModManager&, vexil::mods::ModHandle&) {
    using vexil::config::ConfigValue;
    OptionAccessDuringStateLock& access = *option_access;
    // The future goes into the record, not a local variable: the destructor of a future from
    // std::async waits for its task, so a local one would block at the end of the hook, with the
    // state lock still held. launch::async forces a real second thread; a deferred task would not
    // start by itself.
    access.calls = std::async(std::launch::async, [&access] {
        access.read_before = access.manager->get_mod_config_value_at(0, "fast");
        access.manager->set_mod_config_value("m", "fast", ConfigValue{true});
        access.read_after = access.manager->get_mod_config_value("m", "fast");
    });
    // A hang guard only: the option calls finish at once unless they wait for the state lock.
    access.finished = access.calls.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
}

TEST(ModContext, OptionValuesAreReadAndSetWhileTheModStateLockIsHeld) {
    zanth_test::TempFolder folder;
    vexil::set_config_folder(folder.path());
    std::filesystem::create_directories(folder.path() / "mod_config");
    mod_test::ManualSettle settle;
    {
        ModManager manager(settle);
        manager.register_game("zanth1");
        // The returned position is what ties the mod to the hook: it is passed as the content list
        // of add_opened_mod below.
        const std::size_t watched = manager.register_content_type(
            {"watched.bin", true, &read_and_set_option_on_another_thread, nullptr, nullptr});
        vexil::config::Config config;
        config.set_id("m");
        config.add_bool_option("fast", "Fast", "", false, false);
        ModManifest manifest;
        manifest.mod_id = "m";
        manager.add_opened_mod(std::move(manifest), std::move(config), {0}, {watched}, {});
        manager.set_active_game(0);
        OptionAccessDuringStateLock access{&manager};
        option_access = &access;
        manager.enable_mod("m", true, false);
        option_access = nullptr;
        // Must follow enable_mod, which releases the lock, and precede the checks below, since the
        // other thread writes read_before and read_after. It also needs the hook to have run,
        // because a future that was never assigned has nothing to wait for.
        access.calls.wait();
        EXPECT_TRUE(access.finished) << "the option calls waited for the mod state lock";
        EXPECT_EQ(access.read_before, vexil::config::ConfigValue{false});
        EXPECT_EQ(access.read_after, vexil::config::ConfigValue{true});
        manager.set_active_game(vexil::mods::no_position);
        settle.settle();
    }
    vexil::set_config_folder({});
}

TEST(ModContext, TheDependencyCheckReportsEachRequiredFailureInManifestOrder) {
    mod_test::ManualSettle settle;
    ModManager manager(settle);
    open(manager, {"user",
                   {},
                   {{"lib", {1, 2, 0, {}}, false},
                    {"gone", {}, false},
                    {"opt", {5, 0, 0, {}}, true},
                    {"new", {2, 0, 0, {}}, false},
                    {"fine", {1, 2, 3, {}}, false}}});
    open(manager, {"lib", {1, 1, 5, {}}});
    open(manager, {"opt", {1, 0, 0, {}}});
    open(manager, {"new", {1, 99, 99, {}}});
    open(manager, {"fine", {1, 2, 3, "-any"}});
    open(manager, {"enabled_elsewhere", {}});
    open(manager, {"alone", {}});
    // Marks just the five mods of the first check as loaded. "enabled_elsewhere" and "alone" stay
    // opened only, which the later checks rely on.
    for (const char* id : {"user", "lib", "opt", "new", "fine"}) manager.add_loaded_mod(id);
    // The stale entry shows that the check replaces the list's contents rather than appending;
    // appending would give 4 entries instead of 3.
    std::vector<DependencyFailure> failures{{ModLoadError::InvalidGame, "stale"}};
    manager.check_dependencies(manager.opened_mod(0), failures);
    // The three are lib (1.1.5 < 1.2.0), gone (not opened) and new (1.99.99 < 2.0.0). "opt" is too
    // old as well but optional, and "fine" matches 1.2.3 with its suffix ignored.
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0].error, ModLoadError::WrongDependencyVersion);
    EXPECT_EQ(failures[0].detail, "requires mod \"lib\" 1.2.0, got 1.1.5");
    EXPECT_EQ(failures[1].error, ModLoadError::MissingDependency);
    EXPECT_EQ(failures[1].detail, "gone");
    EXPECT_EQ(failures[2].detail, "requires mod \"new\" 2.0.0, got 1.99.99");
    // The check also takes runtime toggling away from the dependent mod and its loaded required
    // dependencies, even from lib and new, whose versions failed.
    for (const char* id : {"user", "lib", "new", "fine"}) {
        EXPECT_FALSE(manager.mod_details(id)->runtime_toggleable) << id;
    }
    EXPECT_TRUE(manager.mod_details("opt")->runtime_toggleable) << "optional ones are not looked at";

    // Opened (even enabled) but not selected by this load is missing; no dependencies, no entry.
    open(manager, {"late", {}, {{"enabled_elsewhere", {}, false}}});
    manager.enable_mod("enabled_elsewhere", true, false);
    // Position 7 is "late", the eighth mod opened; "alone" at 6 is the seventh. Opening another
    // mod earlier in this test shifts both numbers.
    manager.check_dependencies(manager.opened_mod(7), failures);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, ModLoadError::MissingDependency);
    manager.check_dependencies(manager.opened_mod(6), failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(manager.mod_details("alone")->runtime_toggleable);
}

TEST(ModContext, ACallIntoAnAbsentOptionalDependencyEndsTheProgram) {
    // Threadsafe style starts the test binary again for the child instead of continuing from a
    // bare fork, so the child repeats the setup below before it reaches the fatal call.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        std::lock_guard lock(vexil::mod_manager_mutex());
        ModManager& manager = vexil::mods::mod_manager();
        // Clears whatever the process-wide manager still holds, so that "user" lands at position
        // 0, which the calls below use.
        manager.close_mods();
        ModManifest manifest;
        manifest.mod_id = "user";
        manifest.display_name = "The User";
        manager.add_opened_mod(std::move(manifest), {}, {0}, {}, {});
        auto context = std::make_unique<N64Vexil::Context>();
        context->dependencies = {"base", "extras"};
        // Three imports make 2 the last valid index and 3 the first one past the end. Import 2
        // names dependency_index 1, which is "extras" in the list above.
        context->import_symbols.resize(3);
        context->import_symbols[2].base.name = "do_more";
        context->import_symbols[2].dependency_index = 1;
        manager.opened_mod(0).translator_context = std::move(context);
    }
    EXPECT_EQ(vexil::mods::get_mod_import_at(0, 2).function_name, "do_more");
    EXPECT_EQ(vexil::mods::get_mod_import_at(0, 3).function_name, "") << "past the imports";
    // The last argument packs two positions: the import index in the upper 32 bits and the mod
    // index in the lower, so 2 and 0 lead to "do_more" of "The User". The handler prints its
    // message and exits with status 1; the pattern allows other lines between the message and the
    // exit notice.
    EXPECT_EXIT(vexil::mods::unmet_dependency_handler(nullptr, nullptr, (std::uint64_t{2} << 32) | 0),
                ::testing::ExitedWithCode(1),
                "Fatal error in mod \"The User\": Called function \"do_more\" in unmet optional dependency "
                "\"extras\"\\.\n(.|\n)*Exiting with exit status '1'\\. Function unmet_dependency_handler, at "
                "file libvexil/src/mods:");
    vexil::mods::close_mods();
}

} // namespace mod_context_test
