// The scan of the mods folder: what it opens, what it skips and says so, links wherever they lead,
// mods held in memory after the folder, the failure lines printed after the scan, and rescans.
#include "mods/mod_api.h"
#include "mods/mod_manager.h"
#include "runtime/game_status.h"
#include "runtime/stored_roms.h"
#include "tests/host/temp_folder.h"
#include "tests/mods/mod_packages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

namespace mod_discovery_test {

namespace fs = std::filesystem;
using mod_test::manifest;
using vexil::mods::ModManager;
using vexil::mods::ModOpenError;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

class ModDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        vexil::set_config_folder(folder_.path());
        fs::create_directories(mods());
        fs::create_directories(folder_.path() / "mod_config");
        manager_.register_game("zanth1");
    }

    fs::path mods() const { return folder_.path() / "mods"; }

    // The scan's output and its failures.
    std::vector<vexil::mods::ModOpenErrorDetails> scan(std::string& out) {
        testing::internal::CaptureStdout();
        auto failures = manager_.scan_mods_folder(mods());
        out = testing::internal::GetCapturedStdout();
        return failures;
    }

    std::vector<std::string> opened_ids() const {
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < manager_.opened_mod_count(); ++i)
            ids.push_back(manager_.get_mod_id_at(i));
        return sorted(ids);
    }

    zanth_test::TempFolder folder_;
    ModManager manager_;
};

TEST_F(ModDiscovery, ContainersAndFoldersAreOpenedAndEverythingElseIsSkipped) {
    mod_test::zip_package(mods() / "a.b.nrm", {{"mod.json", manifest("dotted")}});
    mod_test::zip_package(mods() / "UPPER.NRM", {{"mod.json", manifest("upper")}});
    mod_test::zip_package(mods() / "plain.zip", {{"mod.json", manifest("zipped")}});
    mod_test::zip_package(mods() / ".nrm", {{"mod.json", manifest("hidden")}});
    mod_test::folder_package(mods() / "x.nrm", {{"mod.json", manifest("folder_x")}});
    mod_test::folder_package(mods() / "empty", {});
    zip_test::write_bytes(mods() / "readme.txt", zip_test::as_bytes("hello"));
    // Links are followed wherever they lead: to a package inside the folder, to a package and to a mod
    // folder kept outside it, to the folder itself (a folder without mod.json). Dangling, looping and
    // leading to a FIFO, they lead to no file or folder.
    const fs::path outside =
        mod_test::zip_package(folder_.path() / "outside.nrm", {{"mod.json", manifest("outside")}});
    mod_test::folder_package(mods() / "store" / "inner", {{"mod.json", manifest("inner")}});
    mod_test::folder_package(folder_.path() / "work" / "in_progress", {{"mod.json", manifest("developed")}});
    fs::create_directory_symlink(mods() / "store" / "inner", mods() / "linked");
    fs::create_symlink(outside, mods() / "escape.nrm");
    fs::create_directory_symlink(folder_.path() / "work" / "in_progress", mods() / "developed");
    fs::create_directory_symlink(mods(), mods() / "self");
    fs::create_symlink(mods() / "gone.nrm", mods() / "dangling.nrm");
    fs::create_symlink(mods() / "loop.nrm", mods() / "loop.nrm");
    ASSERT_EQ(mkfifo((mods() / "pipe.nrm").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder_.path() / "pipe.nrm").c_str(), 0600), 0);
    fs::create_symlink(folder_.path() / "pipe.nrm", mods() / "outer_pipe.nrm");

    std::string out;
    const auto failures = scan(out);
    EXPECT_EQ(
        sorted(lines_of(out)),
        sorted({"Opening mod a.b", "Skipping non-mod UPPER.NRM", "Skipping non-mod plain.zip",
                "Skipping non-mod .nrm", "Opening mod x", "Opening mod empty", "Skipping non-mod readme.txt",
                "Opening mod store", "Opening mod linked", "Opening mod escape", "Opening mod developed",
                "Opening mod self", "Skipping non-mod dangling.nrm", "Skipping non-mod loop.nrm",
                "Skipping non-mod pipe.nrm", "Skipping non-mod outer_pipe.nrm"}))
        << out;
    EXPECT_EQ(opened_ids(), sorted({"dotted", "folder_x", "inner", "outside", "developed"}));
    EXPECT_EQ(manager_.get_mod_id_from_filename("x.nrm"), "folder_x");
    EXPECT_EQ(manager_.get_mod_path("developed"), mods() / "developed");
    // "store" holds a mod only in a folder below it.
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(
        sorted({failures[0].mod_path.string(), failures[1].mod_path.string(), failures[2].mod_path.string()}),
        sorted({(mods() / "empty").string(), (mods() / "store").string(), (mods() / "self").string()}));
    for (const auto& failure : failures) {
        EXPECT_EQ(failure.error, ModOpenError::NoManifest) << failure.mod_path;
        EXPECT_EQ(failure.error_param, "");
    }
}

// A folder that can be listed but not searched: no entry's type can be read. Root searches every
// folder whatever its mode, so a child that gives up root first scans it.
TEST_F(ModDiscovery, AnEntryWhoseTypeCannotBeReadIsOneFailureAndTheScanGoesOn) {
    // Every manager runs its background writer, so the child starts afresh rather than forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    mod_test::zip_package(mods() / "a.nrm", {{"mod.json", manifest("a")}});
    mod_test::folder_package(mods() / "b", {{"mod.json", manifest("b")}});
    const zip_test::Bytes memory =
        zip_test::read_bytes(mod_test::zip_package(folder_.path() / "m.nrm", {{"mod.json", manifest("m")}}));
    manager_.register_memory_mod("m", memory);
    fs::permissions(mods(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(100);
            const auto failures = manager_.scan_mods_folder(mods());
            bool as_expected =
                failures.size() == 2 && manager_.opened_mod_count() == 1 && manager_.get_mod_id_at(0) == "m";
            for (const auto& failure : failures) {
                as_expected =
                    as_expected && failure.error == ModOpenError::FileError &&
                    failure.error_param == std::make_error_code(std::errc::permission_denied).message();
            }
            std::_Exit(as_expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    fs::permissions(mods(), fs::perms::owner_all);
}

TEST_F(ModDiscovery, ModsInMemoryFollowTheFolderUnlessTheirIdIsTaken) {
    mod_test::zip_package(mods() / "first.nrm", {{"mod.json", manifest("shared_id")}});
    const zip_test::Bytes shared = zip_test::read_bytes(
        mod_test::zip_package(folder_.path() / "shared.nrm", {{"mod.json", manifest("shared_id")}}));
    const zip_test::Bytes fresh = zip_test::read_bytes(
        mod_test::zip_package(folder_.path() / "fresh.nrm", {{"mod.json", manifest("fresh_id")}}));
    const zip_test::Bytes broken = zip_test::as_bytes("garbage");
    manager_.register_memory_mod("shared_id", shared);
    manager_.register_memory_mod("broken_id", broken);
    manager_.register_memory_mod("fresh_id", fresh);
    manager_.register_memory_mod("fresh_id", broken); // the first registration stays

    std::string out;
    const auto failures = scan(out);
    EXPECT_EQ(out, "Opening mod first\n") << "nothing is printed for mods in memory";
    EXPECT_EQ(opened_ids(), sorted({"shared_id", "fresh_id"}));
    EXPECT_EQ(manager_.get_mod_path("shared_id"), mods() / "first.nrm");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].mod_path, fs::path("broken_id"));
    EXPECT_EQ(failures[0].error, ModOpenError::InvalidZip);

    // Without a folder the mods in memory still open, silently.
    fs::remove_all(mods());
    EXPECT_EQ(scan(out).size(), 1u);
    EXPECT_EQ(out, "");
    EXPECT_EQ(opened_ids(), sorted({"shared_id", "fresh_id"}));
}

TEST_F(ModDiscovery, ARescanOpensTheSameModsAfresh) {
    mod_test::zip_package(mods() / "one.nrm", {{"mod.json", manifest("one")}});
    mod_test::zip_package(mods() / "two.nrm", {{"mod.json", manifest("two")}});
    std::string out;
    EXPECT_TRUE(scan(out).empty());
    fs::remove(mods() / "one.nrm");
    EXPECT_TRUE(scan(out).empty()) << "ids claimed by the first scan are free again";
    EXPECT_EQ(out, "Opening mod two\n");
    EXPECT_EQ(opened_ids(), std::vector<std::string>{"two"});
    EXPECT_EQ(manager_.get_mod_id_at(0), "two");
    EXPECT_EQ(manager_.get_mod_path("one"), fs::path());
}

// The public scan reports the failures after the scan, with their details when there are any.
TEST_F(ModDiscovery, ThePublicScanPrintsFailuresAfterwards) {
    mod_test::folder_package(mods() / "bare", {{"readme.txt", {}}});
    mod_test::zip_package(mods() / "good.nrm", {{"mod.json", manifest("good")}});
    mod_test::zip_package(mods() / "foreign.nrm", {{"mod.json", manifest("foreign", "elsewhere")}});
    // The detail echoes the package's text, its control characters escaped, and says what is wrong.
    mod_test::folder_package(mods() / "red", {{"mod.json", manifest("\\u001b[31mred\\u202etxt.exe")}});
    {
        std::lock_guard lock(vexil::mod_manager_mutex());
        vexil::mods::mod_manager().register_game("zanth1");
    }
    testing::internal::CaptureStdout();
    vexil::mods::scan_mods();
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(sorted({lines[0], lines[1], lines[2], lines[3]}),
              sorted({"Opening mod bare", "Opening mod good", "Opening mod foreign", "Opening mod red"}));
    EXPECT_EQ(sorted({lines[4], lines[5], lines[6]}),
              sorted({"Error opening mod " + (mods() / "bare").string() + ": Mod is missing a mod.json",
                      "Error opening mod " + (mods() / "foreign.nrm").string() +
                          ": Mod is for a different game (elsewhere)",
                      "Error opening mod " + (mods() / "red").string() +
                          ": Mod's mod.json has an invalid schema (id \"\\x1b[31mred\\u202etxt.exe\" "
                          "cannot name one file)"}));
    EXPECT_EQ(vexil::mods::get_mod_order_index("good"), 0);
    EXPECT_EQ(vexil::mods::get_mod_path_at(0), mods() / "good.nrm");
    EXPECT_EQ(vexil::mods::get_mods_folder(), mods());
    vexil::mods::close_mods();
    EXPECT_EQ(vexil::mods::get_mod_order_index("good"), -1);
}

// Packages whose file names hold ESC, BEL and a line break: every line of the scan that names one shows
// the name escaped, as it does the details, so no byte below 0x20 is left but the lines' own ends.
TEST_F(ModDiscovery, PackageNamesAreEscapedInEveryLineOfTheScan) {
    const std::string hostile = "\x1b[2J\x07\n";
    const std::string shown = "\\x1b[2J\\x07\\n";
    mod_test::zip_package(mods() / ("good" + hostile + ".nrm"), {{"mod.json", manifest("good")}});
    mod_test::folder_package(mods() / ("bare" + hostile), {{"readme.txt", {}}});
    zip_test::write_bytes(mods() / ("note" + hostile + ".txt"), zip_test::as_bytes("hello"));
    {
        std::lock_guard lock(vexil::mod_manager_mutex());
        vexil::mods::mod_manager().register_game("zanth1");
    }
    testing::internal::CaptureStdout();
    vexil::mods::scan_mods();
    const std::string out = testing::internal::GetCapturedStdout();
    vexil::mods::close_mods();
    EXPECT_EQ(sorted(lines_of(out)), sorted({"Opening mod good" + shown, "Opening mod bare" + shown,
                                             "Skipping non-mod note" + shown + ".txt",
                                             "Error opening mod " + (mods() / ("bare" + shown)).string() +
                                                 ": Mod is missing a mod.json"}))
        << out;
    EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](char c) {
        return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F;
    })) << out;
}

// Scans on one thread, queries through the public functions on another, and the background writer's
// reads of the state on a third, as the locks order them.
TEST_F(ModDiscovery, ScansQueriesAndTheWritersReadsDoNotRace) {
    mod_test::zip_package(mods() / "busy.nrm", {{"mod.json", manifest("busy")}});
    {
        std::lock_guard lock(vexil::mod_manager_mutex());
        vexil::mods::mod_manager().register_game("zanth1");
    }
    std::atomic<bool> done{false};
    testing::internal::CaptureStdout();
    std::thread queries([&] {
        while (!done) {
            vexil::mods::get_mod_id_at(0);
            vexil::mods::get_mod_order_index("busy");
            std::lock_guard lock(vexil::mod_manager_mutex());
            vexil::mods::mod_manager().set_latest_game_mode("busy");
        }
    });
    std::thread writer([&] {
        while (!done) vexil::mods::mod_manager().get_latest_game_mode();
    });
    for (int i = 0; i < 20; ++i) vexil::mods::scan_mods();
    done = true;
    queries.join();
    writer.join();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(vexil::mods::get_mod_id_at(0), "busy");
    vexil::mods::close_mods();
}

} // namespace mod_discovery_test
