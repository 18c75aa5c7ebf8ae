/*
 * Starts the built program as a child process and checks its exit status, its two output streams
 * and the files it leaves behind. No run is given a ROM, so a start whose options and folders are
 * accepted writes its settings and then ends with status 1, while a rejected value ends with 2.
 * Tests that reach the settings point the program at a temporary folder through an environment
 * variable or --config. Several of them start it repeatedly on the same folder, so the order of
 * their runs matters: a later run reads what an earlier one, or the test itself, left there.
 * run_program exists only when the build defines ZANTH_PROGRAM.
 */
#include "program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace program_test {

namespace fs = std::filesystem;
using zanth_test::run_program;

// The build installs the demo's recipes beside the program, so its editions are runnable and a start
// without a ROM option goes on to the first-run step.
// A console start without a stored ROM ends at the first-run step, naming what to pass.
const std::string kEndsWithoutRom =
    "[zanth] no stored ROM; pass --rom /path/to/demo-us-1.1.z64 (.n64/.v64 also "
    "accepted)\n[zanth] this build runs:\n";

// No settings folder is passed here, so a new row should be one that ends while the options are
// read; one that went on to a normal start would take its folder from the inherited environment.
TEST(Program, OptionPassEndings) {
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // The second row shows that a bad value wins over --features: nothing is printed on standard
    // output. Names are matched by case, so "Vulkan" is refused where "vulkan" is offered. The
    // byte FF never occurs in UTF-8, and the message writes it as the four characters \xff.
    const Row rows[] = {
        {{"--features"}, 0, "frontend=0\nmenu=1\nride_step=unsupported\n", ""},
        {{"--features", "--ride-step", "1/60"}, 2, "", "[zanth] ride: --ride-step supports only 1/30\n"},
        {{"--rom"}, 2, "", "--rom needs a value\n"},
        {{"--api", "Vulkan"}, 2, "", "bad --api Vulkan (auto|d3d12|vulkan|metal)\n"},
        {{"--tv", "NTSC"}, 2, "", "bad --tv NTSC (pal|ntsc|mpal)\n"},
        {{"--press", "2:A"}, 2, "", "bad --press 2:A\n"},
        {{"--game-lib", "lib\xFF.so"}, 2, "", "bad --game-lib lib\\xff.so (not UTF-8)\n"},
    };
    for (const Row& row : rows) {
        // Names the failing row by its first argument, so a row's args must not be empty.
        SCOPED_TRACE(row.args.front());
        const auto run = run_program(row.args);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, row.err);
    }
}

TEST(Program, FirstStartCreatesTheSettingsFolderAndDefaultSettings) {
    zanth_test::TempFolder temp;
    // The variable names the parent folder; the program adds its own folder name below it.
    const auto run = run_program({}, {{"LOCALAPPDATA", temp.path().string()}});
    EXPECT_EQ(run.status, 1);
    const fs::path folder = temp.path() / "ZANTH1-64Vexil";
    const std::string bindings_line = "[zanth] input: wrote default bindings (preset zanth-xbox) to " +
                                      (folder / "controls.cfg").string() + "\n";
    // Stops after the aspect, and the check further down resumes at the preset, so the graphics
    // settings printed between them may change without breaking this test.
    const std::string start_line =
        "[zanth] start: seconds=0.0 config=" + folder.string() + " gfx: aspect=16:9 ";
    EXPECT_TRUE(run.out.starts_with(bindings_line + start_line)) << run.out;
    EXPECT_NE(
        run.out.find(" preset=enhanced skip_intro=0 show_fps=0 volume=100% live: crop=1 fog=original hud=1 "
                     "aspect=1.778\n"),
        std::string::npos)
        << run.out;
    // Two newlines: the bindings line and the start line, with nothing else on standard output.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
    EXPECT_TRUE(run.err.starts_with(kEndsWithoutRom)) << run.err;
    // The word struct is needed, because the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds. What remains must give access to
    // the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The whole file is compared, its explanatory lines included, so a change to their wording
    // must be made here as well.
    EXPECT_EQ(
        zanth_test::read_whole(folder / "general.cfg"),
        "# ZANTH1 vexil host settings (command line: --skip-intro, --show-fps, --volume N override for one "
        "run)\n"
        "# skip_intro: 1 = boot straight to the title (no Expansion Pak notice, legal screen or logos)\n"
        "skip_intro = 0\n"
        "# show_fps: 1 = frames per second in the window title (presented frames | game frames)\n"
        "show_fps = 0\n"
        "# volume: master volume, 0..100\n"
        "volume = 100\n");

    // A second start reads the file and leaves it as it is, even with overrides given.
    const fs::path file = folder / "general.cfg";
    { std::ofstream(file) << "volume = 5\n"; }
    // The file now holds only a volume of 5, so a start that stored its overrides or filled in the
    // missing settings would change it.
    const auto again = run_program({"--volume", "90", "--skip-intro", "--seconds", "2.5"},
                                   {{"LOCALAPPDATA", temp.path().string()}});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(zanth_test::read_whole(file), "volume = 5\n");
    // The start line gives the settings in effect: the file's, with the command line's over them.
    EXPECT_NE(again.out.find("[zanth] start: seconds=2.5 config=" + folder.string() + " gfx: "),
              std::string::npos)
        << again.out;
    // skip_intro and volume come from the command line, and show_fps, which neither source names,
    // falls back to 0.
    EXPECT_NE(again.out.find(" skip_intro=1 show_fps=0 volume=90% live: "), std::string::npos) << again.out;

    // Numbers are read up to the first other character, in the file and on the command line.
    { std::ofstream(file) << "volume = 80%\nshow_fps = 1 (on)\n"; }
    // "80%" is read as 80 and "1 (on)" as 1, without a complaint that a line is ignored.
    const auto read_as_numbers = run_program({}, {{"LOCALAPPDATA", temp.path().string()}});
    EXPECT_EQ(read_as_numbers.err.find("ignoring"), std::string::npos) << read_as_numbers.err;
    EXPECT_NE(read_as_numbers.out.find(" skip_intro=0 show_fps=1 volume=80% live: "), std::string::npos)
        << read_as_numbers.out;
    const auto percent = run_program({"--volume", "50%"}, {{"LOCALAPPDATA", temp.path().string()}});
    EXPECT_NE(percent.out.find(" volume=50% live: "), std::string::npos) << percent.out;
}

// A rejected value ends the start with one line before the settings folder is made: no folder, no
// settings file and nothing on standard output is left of it.
TEST(Program, RejectedValuesEndTheStartBeforeAnythingIsWritten) {
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    // The two --res-scale rows fail at different steps. "abc" has no leading number and is refused
    // as such; "17x" is read as 17, which is then refused as a scale, in a message that spells the
    // name with an underscore and quotes the text as given.
    const Row rows[] = {
        {{"--msaa", "3"}, "bad --msaa 3\n"},
        {{"--aspect", "5:4", "--controls-preset", "n64"}, "bad --aspect 5:4\n"},
        {{"--window", "10x10"}, "bad --window 10x10\n"},
        {{"--controls-preset", "bogus"},
         "[zanth] input: --controls-preset bogus: err preset 'bogus': zanth-xbox | n64\n"},
        {{"--volume", "loud"}, "bad --volume loud (0..100)\n"},
        {{"--volume"}, "--volume needs a value\n"},
        {{"--res-scale", "abc"}, "bad --res-scale abc (a whole number)\n"},
        {{"--res-scale", "17x"}, "bad --res_scale 17x\n"},
        {{"--msaa", "x"}, "bad --msaa x (a whole number)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front());
        // A new folder for each row, so that a settings folder made by one row cannot be blamed on
        // the next.
        zanth_test::TempFolder temp;
        const auto run = run_program(row.args, {{"LOCALAPPDATA", temp.path().string()}});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, row.err);
        EXPECT_FALSE(fs::exists(temp.path() / "ZANTH1-64Vexil"));
    }
}

// Graphics options of the command line go over "graphics.cfg" and are kept in it.
TEST(Program, GraphicsOverridesAreStored) {
    zanth_test::TempFolder temp;
    const fs::path file = temp.path() / "graphics.cfg";
    // --config names the settings folder itself, with no program folder added below it, so
    // graphics.cfg lies directly in the temporary folder.
    const auto run = run_program({"--res-scale", "2x", "--fullscreen", "--config", temp.path().string()});
    EXPECT_EQ(run.status, 1);
    const std::string text = zanth_test::read_whole(file);
    // "2x" is stored as the plain number 2. msaa was not given, so 4 is its default. The newline
    // in front ties the match to the start of a line.
    EXPECT_NE(text.find("\nres_scale=2\nmsaa=4\nfullscreen=1\n"), std::string::npos) << text;

    // A later start without overrides keeps them; a rejected one ends the start.
    const auto again = run_program({"--config", temp.path().string()});
    EXPECT_EQ(again.status, 1);
    // Compared with the text of the first run, so neither a start without options nor a refused
    // one may rewrite the file differently.
    EXPECT_EQ(zanth_test::read_whole(file), text);
    const auto bad = run_program({"--config", temp.path().string(), "--msaa", "3"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "bad --msaa 3\n");
    EXPECT_EQ(zanth_test::read_whole(file), text);
    const auto bad_scale = run_program({"--config", temp.path().string(), "--res-scale", "17"});
    EXPECT_EQ(bad_scale.err, "bad --res_scale 17\n");
    const auto no_number = run_program({"--config", temp.path().string(), "--res-scale", "abc"});
    EXPECT_EQ(no_number.status, 2);
    EXPECT_EQ(no_number.err, "bad --res-scale abc (a whole number)\n");
    EXPECT_EQ(zanth_test::read_whole(file), text);
    // A file that cannot be read is not replaced, not even to keep the command line's options: one line
    // says that they hold for this run only.
    const std::string unreadable(2 << 20, '#');
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before the program starts.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << unreadable;
    const auto kept = run_program({"--config", temp.path().string(), "--msaa", "2"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("graphics.cfg: cannot be read"), std::string::npos) << kept.err;
    EXPECT_NE(kept.err.find("[zanth] " + file.string() +
                            " could not be read: the graphics options of the command line hold for this run "
                            "only\n"),
              std::string::npos)
        << kept.err;
    // The option still takes effect in this run, although it is not stored.
    EXPECT_NE(kept.out.find(" msaa=2 "), std::string::npos) << kept.out;
    EXPECT_EQ(zanth_test::read_whole(file), unreadable);
    // The file is still unreadable, but with no graphics options given there is nothing to say
    // about them.
    const auto without_options = run_program({"--config", temp.path().string()});
    EXPECT_EQ(without_options.err.find("hold for this run only"), std::string::npos) << without_options.err;
}

TEST(Program, SettingsFolderFromXdgAndConfig) {
    zanth_test::TempFolder temp;
    // LOCALAPPDATA is removed from the child's environment, so that a value inherited from the
    // caller cannot decide the folder instead. The "xdg" folder does not exist yet; the program
    // has to make both levels.
    const auto xdg = run_program({}, {{"XDG_DATA_HOME", (temp.path() / "xdg").string()}}, {"LOCALAPPDATA"});
    EXPECT_EQ(xdg.status, 1);
    EXPECT_TRUE(fs::exists(temp.path() / "xdg" / "ZANTH1-64Vexil" / "general.cfg"));

    // Both places are named and --config must win; the other one must not even be created.
    const auto config = run_program({"--config", (temp.path() / "mine").string()},
                                    {{"LOCALAPPDATA", (temp.path() / "unused").string()}});
    EXPECT_EQ(config.status, 1);
    EXPECT_TRUE(fs::exists(temp.path() / "mine" / "general.cfg"));
    EXPECT_FALSE(fs::exists(temp.path() / "unused"));
}

TEST(Program, PortableMarkerInTheCurrentFolder) {
    zanth_test::TempFolder temp;
    const fs::path work = temp.path() / "work";
    fs::create_directory(work);
    std::ofstream(work / "portable.txt") << "";
    // This folder is not created here, so its existence after a run tells which place the program
    // chose.
    const std::map<std::string, std::string> environment = {
        {"LOCALAPPDATA", (temp.path() / "local").string()}};

    // Set explicitly because the mode from create_directory depends on the umask: 002 would give
    // 0775, which the group may write and the program would refuse.
    fs::permissions(work, fs::perms(0755));
    // Only the child starts in this folder; the test's own current folder stays as it is.
    const auto trusted = run_program({}, environment, {}, work);
    EXPECT_EQ(trusted.status, 1);
    EXPECT_TRUE(trusted.err.starts_with(kEndsWithoutRom)) << trusted.err;
    EXPECT_TRUE(fs::exists(work / "general.cfg"));
    EXPECT_FALSE(fs::exists(temp.path() / "local"));

    // Anyone could have planted the marker in a folder that others may write.
    fs::remove(work / "general.cfg");
    fs::permissions(work, fs::perms(0777));
    const auto planted = run_program({}, environment, {}, work);
    EXPECT_EQ(planted.status, 1);
    // The refused marker costs one line of notice, and the start then goes on as usual in the
    // folder from the environment.
    EXPECT_TRUE(planted.err.starts_with(
        "[zanth] ignoring portable.txt in the current folder: the folder is writable by group or others\n" +
        kEndsWithoutRom))
        << planted.err;
    // The first run's file was removed above, so finding one here would mean that the marker was
    // followed after all.
    EXPECT_FALSE(fs::exists(work / "general.cfg"));
    EXPECT_TRUE(fs::exists(temp.path() / "local" / "ZANTH1-64Vexil" / "general.cfg"));
}

TEST(Program, SettingsFolderThatCannotBeCreatedEndsWithSeven) {
    zanth_test::TempFolder temp;
    // A file standing where a parent folder should be.
    std::ofstream(temp.path() / "file") << "x";
    // No folder can be made below a regular file, not even by root, whom a write-protected parent
    // would not stop.
    const fs::path folder = temp.path() / "file" / "settings";
    // Without a window the message goes to the console only.
    const auto run = run_program({"--config", folder.string()}, {{"ZANTH_UI", "0"}});
    EXPECT_EQ(run.status, 7);
    // rfind with position 0 can match only at the very start, so 0 means that the message begins
    // with this text. It is cut at the opening parenthesis, and what follows there is not
    // compared.
    EXPECT_EQ(
        run.err.rfind("[zanth] The settings folder cannot be created: The folder where the app keeps its "
                      "settings, saves and game cannot be created:\n  " +
                          folder.string() + "\n(",
                      0),
        0u)
        << run.err;
    EXPECT_NE(run.err.find("start the app with --config FOLDER to use another place.\n"), std::string::npos);
}

TEST(Program, DumpFolderIsCreated) {
    zanth_test::TempFolder temp;
    // Neither "dumps" nor "deep" exists, so both levels must be made, even though the run then
    // ends for want of a ROM.
    const auto run = run_program({"--config", (temp.path() / "cfg").string(), "--dump-dir",
                                  (temp.path() / "dumps" / "deep").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(fs::is_directory(temp.path() / "dumps" / "deep"));

    std::ofstream(temp.path() / "taken") << "x";
    const auto blocked = run_program(
        {"--config", (temp.path() / "cfg").string(), "--dump-dir", (temp.path() / "taken").string()});
    // A dump folder that cannot be made counts as a bad option value, with status 2, unlike the
    // settings folder with its 7.
    EXPECT_EQ(blocked.status, 2);
    EXPECT_EQ(blocked.err.rfind("[zanth] cannot create the --dump-dir folder ", 0), 0u) << blocked.err;
}

} // namespace program_test
