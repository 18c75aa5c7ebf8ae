// The renderer's user folder, its shader-compiler libraries and its dialogs (with a stand-in dialog
// program on PATH that records its arguments).
#include "lumara/app/dynamic_libraries.h"
#include "lumara/app/file_dialogs.h"
#include "lumara/app/user_paths.h"
#include "tests/lumara_app/fake_dialog.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace user_services_test {

namespace fs = std::filesystem;
using zanth_test::FakeDialog;
using zanth_test::ScopedEnv;

// Tries LOCALAPPDATA first, then XDG_DATA_HOME, then .local/share under HOME. All three are set at
// the start, so the first expectation proves the precedence and not just the lookup.
TEST(UserPaths, DefaultFolderFollowsTheUsersDataFolder) {
    ScopedEnv local("LOCALAPPDATA", "/data/local");
    ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(Lumara::UserPaths::defaultFolder("lumara"), fs::path("/data/local/lumara"));
    {
        ScopedEnv noLocal("LOCALAPPDATA", std::nullopt);
        EXPECT_EQ(Lumara::UserPaths::defaultFolder("lumara"), fs::path("/data/xdg/lumara"));
        // The XDG rules require an absolute path, so a relative value is passed over as if it were
        // unset and HOME decides.
        ScopedEnv relativeXdg("XDG_DATA_HOME", "relative");
        EXPECT_EQ(Lumara::UserPaths::defaultFolder("lumara"), fs::path("/home/player/.local/share/lumara"));
    }
}

TEST(UserPaths, FixedNamesAndAnEmptyFolderKeepsThem) {
    Lumara::UserPaths paths;
    paths.setFolder("/u/lumara");
    EXPECT_EQ(paths.gamesFolder, fs::path("/u/lumara/games"));
    EXPECT_EQ(paths.configurationFile, fs::path("/u/lumara/lumara.json"));
    EXPECT_EQ(paths.windowLayoutFile, fs::path("/u/lumara/lumara-imgui.ini"));
    EXPECT_EQ(paths.logFile, fs::path("/u/lumara/lumara.log"));
    // An empty folder clears only the folder: the file paths from the earlier call stay. Code that
    // needs to know whether a folder is set must ask isEmpty and not look at logFile.
    paths.setFolder({});
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_EQ(paths.logFile, fs::path("/u/lumara/lumara.log"));
}

TEST(UserPaths, CreateFolder) {
    zanth_test::TempFolder temp;
    Lumara::UserPaths paths;
    paths.setFolder(temp.path() / "a" / "lumara");
    EXPECT_TRUE(paths.createFolder());
    EXPECT_TRUE(fs::is_directory(paths.folder));
    // A folder that already exists counts as success, although the standard create_directories
    // returns false when it creates nothing.
    EXPECT_TRUE(paths.createFolder());

    // With a regular file at the path, the failure arrives as an exception and not as a false
    // result, so callers have to handle both.
    std::ofstream(temp.path() / "file") << "x";
    paths.setFolder(temp.path() / "file");
    try {
        paths.createFolder();
        ADD_FAILURE() << "a file in the folder's place must fail";
    } catch (const fs::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find("create_directories"), std::string::npos) << error.what();
    }
}

TEST(DynamicLibraries, VulkanBuildHasNothingToLoad) {
    EXPECT_TRUE(Lumara::DynamicLibraries::listed().empty());
    EXPECT_TRUE(Lumara::DynamicLibraries::load());
}

// None of the three files exists in the temporary folder. The optional one is skipped without a
// message, first.so stops the loading, and second.so is never tried, so stderr holds exactly one
// line.
TEST(DynamicLibraries, StopsAtTheFirstMissingRequiredLibrary) {
    zanth_test::TempFolder temp;
    const Lumara::DynamicLibrary libraries[] = {
        {"optional.so", false}, {"first.so", true}, {"second.so", true}};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Lumara::DynamicLibraries::load(libraries, temp.path()));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find((temp.path() / "first.so").string()), std::string::npos) << errors;
    EXPECT_EQ(errors.find("second.so"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("optional.so"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST(FileDialogs, ZenityGetsTheFiltersAndGivesThePath) {
    zanth_test::TempFolder temp;
    FakeDialog dialog(temp.path(), "zenity", "echo 'Gtk-WARNING: noise'; echo /picked/pack.zip");
    const std::vector<Lumara::FileFilter> filters = {{"Texture pack", {"*.zip", "*.rtz"}}, {"All", {"*"}}};
    EXPECT_EQ(Lumara::FileDialogs::openFile(filters), fs::path("/picked/pack.zip"));
    // The recorded arguments stand one to a line. A filter becomes its name, a bar and its
    // patterns separated by spaces.
    EXPECT_EQ(dialog.args(), "--file-selection\n--file-filter=Texture pack | *.zip *.rtz\n--file-filter=All | *\n");
    EXPECT_FALSE(Lumara::FileDialogs::isOpen());

    EXPECT_EQ(Lumara::FileDialogs::saveFile(filters), fs::path("/picked/pack.zip"));
    EXPECT_EQ(dialog.args(), "--file-selection\n--save\n--confirm-overwrite\n--file-filter=Texture pack | *.zip *.rtz\n"
                             "--file-filter=All | *\n");
    EXPECT_EQ(Lumara::FileDialogs::pickFolder(), fs::path("/picked/pack.zip"));
    EXPECT_EQ(dialog.args(), "--file-selection\n--directory\n");
}

TEST(FileDialogs, KdialogWhenZenityIsMissing) {
    zanth_test::TempFolder temp;
    // The kdialog commands receive HOME as the folder to start in, so it is fixed here to make the
    // expected arguments predictable.
    ScopedEnv home("HOME", "/home/player");
    FakeDialog dialog(temp.path(), "kdialog", "echo /picked/file.bin");
    const std::vector<Lumara::FileFilter> kdialogFilters = {{"Binary", {"*.bin"}}, {"All", {"*"}}};
    EXPECT_EQ(Lumara::FileDialogs::openFile(kdialogFilters), fs::path("/picked/file.bin"));
    // In kdialog's filter form the patterns come before the bar and the name after it, the reverse
    // of zenity's.
    EXPECT_EQ(dialog.args(), "--getopenfilename\n/home/player\n*.bin|Binary\n*|All\n");
    EXPECT_EQ(Lumara::FileDialogs::pickFolder(), fs::path("/picked/file.bin"));
    EXPECT_EQ(dialog.args(), "--getexistingdirectory\n/home/player\n");
}

TEST(FileDialogs, CancelFailureAndNoProgramGiveAnEmptyPath) {
    zanth_test::TempFolder temp;
    {
        // Zenity exits with 1 when the user cancels; that gives an empty path and no exception.
        FakeDialog cancel(temp.path() / "cancel", "zenity", "exit 1");
        EXPECT_TRUE(Lumara::FileDialogs::openFile({}).empty());
    }
    {
        // This program succeeds, but its output is not an absolute path, so it is refused like a
        // cancelled dialog.
        FakeDialog broken(temp.path() / "broken", "zenity", "echo not-a-path");
        EXPECT_TRUE(Lumara::FileDialogs::saveFile({}).empty());
    }
    // PATH names a folder that was never created, so neither dialog program can be found.
    ScopedEnv path("PATH", (temp.path() / "nothing").string());
    EXPECT_TRUE(Lumara::FileDialogs::pickFolder().empty());
    EXPECT_FALSE(Lumara::FileDialogs::isOpen());
}

} // namespace user_services_test
