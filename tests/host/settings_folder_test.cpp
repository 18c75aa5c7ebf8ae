/*
 * Checks how the settings folder is chosen from a set of sources, and where the running program
 * finds its own folder and its resources. The fixture builds a work and a program folder inside a
 * temporary one, and each test fills in the sources and plants portable.txt markers before asking
 * for the choice. Marker files win over the per-user folders, provided their folder and owner pass
 * the checks. The sources are plain fields, so no test here has to alter the process environment.
 */
#include "platform/folders.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace settings_folder_test {

namespace fs = std::filesystem;
using zanth::platform::SettingsFolderSources;

void touch(const fs::path& file) {
    std::ofstream(file) << "x";
}

class SettingsFolderTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(current());
        fs::create_directories(program());
        // Set outright because the umask decides what create_directories gives: with umask 002 the
        // folder would be 0775, and its marker would be refused as writable by group.
        fs::permissions(current(), fs::perms(0755));
        sources.current = current();
        sources.program = program();
    }
    fs::path current() const { return temp.path() / "work"; }
    fs::path program() const { return temp.path() / "bin"; }

    fs::path choose(std::string* ignored = nullptr) {
        return zanth::platform::choose_settings_folder(sources, "ZANTH1-64Vexil", ignored);
    }

    zanth_test::TempFolder temp;
    SettingsFolderSources sources;
};

TEST_F(SettingsFolderTest, PrecedenceTable) {
    struct Row {
        const char* name;
        bool marker_here, marker_beside_program;
        // std::nullopt is a variable that is not set and "" one set to nothing; the rows expect
        // both to be passed over.
        std::optional<std::string> local_app_data, xdg, home;
        std::string expected; // "current", "program" or a path
    };
    const Row rows[] = {
        {"marker in the current folder wins", true, true, "/l", "/x", "/h", "current"},
        {"marker beside the program", false, true, "/l", "/x", "/h", "program"},
        {"LOCALAPPDATA", false, false, "/l", "/x", "/h", "/l/ZANTH1-64Vexil"},
        {"empty LOCALAPPDATA counts as unset", false, false, "", "/x", "/h", "/x/ZANTH1-64Vexil"},
        {"XDG_DATA_HOME", false, false, std::nullopt, "/x", "/h", "/x/ZANTH1-64Vexil"},
        {"relative XDG_DATA_HOME is ignored", false, false, std::nullopt, "rel", "/h",
         "/h/.local/share/ZANTH1-64Vexil"},
        {"home", false, false, std::nullopt, std::nullopt, "/h", "/h/.local/share/ZANTH1-64Vexil"},
        {"nothing: the current folder", false, false, std::nullopt, "", "", "current/ZANTH1-64Vexil"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The folders outlive a row, so markers of the row before must go first; removing a
        // missing file is no error.
        fs::remove(current() / "portable.txt");
        fs::remove(program() / "portable.txt");
        if (row.marker_here) touch(current() / "portable.txt");
        if (row.marker_beside_program) touch(program() / "portable.txt");
        sources.local_app_data = row.local_app_data;
        sources.xdg_data_home = row.xdg;
        sources.home = row.home;
        fs::path expected = row.expected;
        if (row.expected == "current") expected = current();
        if (row.expected == "program") expected = program();
        if (row.expected == "current/ZANTH1-64Vexil") expected = current() / "ZANTH1-64Vexil";
        std::string ignored;
        EXPECT_EQ(choose(&ignored), expected);
        EXPECT_EQ(ignored, "");
    }
}

// The marker lies three levels above the program, next to Zanth.app rather than inside it, and
// still wins over the local_app_data folder.
TEST_F(SettingsFolderTest, MarkerBesideABundle) {
    const fs::path bundle_program = temp.path() / "Zanth.app" / "Contents" / "MacOS";
    fs::create_directories(bundle_program);
    touch(temp.path() / "portable.txt");
    sources.program = bundle_program;
    sources.local_app_data = "/l";
    EXPECT_EQ(choose(), temp.path());
}

TEST_F(SettingsFolderTest, PlantedMarkerIsIgnored) {
    sources.local_app_data = "/l";
    touch(current() / "portable.txt");

    fs::permissions(current(), fs::perms(0777));
    std::string ignored;
    EXPECT_EQ(choose(&ignored), "/l/ZANTH1-64Vexil");
    EXPECT_EQ(ignored, "the folder is writable by group or others");

    fs::permissions(current(), fs::perms(0775));
    // Emptied so that the next check cannot pass on the reason left by the previous call.
    ignored.clear();
    EXPECT_EQ(choose(&ignored), "/l/ZANTH1-64Vexil");
    EXPECT_EQ(ignored, "the folder is writable by group or others");

    // Back to a mode that is accepted, so that ownership alone can cause the refusals below.
    fs::permissions(current(), fs::perms(0755));
    if (geteuid() == 0) {
        // Only root can hand the marker to someone else.
        ASSERT_EQ(chown((current() / "portable.txt").c_str(), 65534, 65534), 0);
        ignored.clear();
        EXPECT_EQ(choose(&ignored), "/l/ZANTH1-64Vexil");
        EXPECT_EQ(ignored, "the marker belongs to another user");
        // The marker still has its foreign owner, so this also shows that the folder's reason is
        // the one reported when both apply.
        ASSERT_EQ(chown(current().c_str(), 65534, 65534), 0);
        ignored.clear();
        EXPECT_EQ(choose(&ignored), "/l/ZANTH1-64Vexil");
        EXPECT_EQ(ignored, "the folder belongs to another user");
    }
}

// Passes only while the test executable is named host_tests.
TEST(ProgramFolder, HoldsTheRunningTestProgram) {
    const fs::path folder = zanth::platform::program_folder("ignored");
    EXPECT_TRUE(fs::exists(folder / "host_tests"));
    EXPECT_EQ(zanth::platform::resources_folder("ignored"), folder / "resources");
}

} // namespace settings_folder_test
