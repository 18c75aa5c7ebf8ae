// The program's first-run step as a child process: the exit status of every ending it can
// reach here, what it prints and logs, the stored ROM copy, and the lock against a second
// process. The fixture build's edition table lists the fixture ROMs; an explicit game
// library makes every edition runnable (the library loader refuses it, so runs that reach
// it end with 4). Window cases run under Xvfb, driven by window scripts.
#include "platform/process.h"
#include "rom_fixtures.h"
#include "run_tool.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

namespace first_run_program_test {

namespace fs = std::filesystem;

const std::string fixture_program = std::string(ZANTH_BINARY_DIR) + "/bin/zanth_fixture_editions";
// This build is not started from here: ConsoleEndings copies it to a folder of its own and runs
// the copy.
const std::string program = std::string(ZANTH_BINARY_DIR) + "/bin/zanth";
const fs::path fixtures_folder = ZANTH_CHECK_ROM_FIXTURES;
const fs::path us11_rom = fixtures_folder / "fixture-us11.z64";
// The id also names the stored copy: the program keeps this ROM as the id plus ".z64" in the
// settings folder.
const char* const us11_game_id = "zanth1.fixt.us11";
const char* const us11_title = "Orlavel fixture (USA, 1.1)";

// Sets the first-run window's switches for one run and puts the old values back after.
class Environment {
public:
    // Takes the four switches the window reads plus the names given, clears them all and then sets
    // the given values. A switch left in the surrounding shell therefore cannot decide how a case
    // ends.
    explicit Environment(const std::map<std::string, std::string>& values) {
        std::vector<std::string> names{"ZANTH_UI", "ZANTH_UI_ACTIONS", "ZANTH_UI_IDLE_S", "ZANTH_GAME_LIB"};
        for (const auto& entry : values) names.push_back(entry.first);
        for (const std::string& name : names) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            unsetenv(name.c_str());
        }
        // Setting has to wait until the clearing loop is over, because that loop unsets the given
        // names as well.
        for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            // A name saved without a value is unset, not set to an empty string, since getenv
            // tells the two apart.
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// An empty DISPLAY counts as no display, just like a missing one.
bool has_display() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

class FirstRunProgram : public ::testing::Test {
protected:
    // Runs one program to its end. The Environment object lives until run_tool has returned, so
    // the child starts with the given variables. The arguments are taken by value, so putting the
    // program's path in front leaves the caller's list alone.
    fixtures::ToolRun run(std::vector<std::string> args, const std::map<std::string, std::string>& env = {},
                          const std::string& which = fixture_program) {
        Environment scope(env);
        args.insert(args.begin(), which);
        return fixtures::run_tool(args);
    }
    // Puts the common arguments before those of the case. Nothing ever creates missing.so, so a
    // run that gets as far as the library loader fails there with 4 and no game starts.
    std::vector<std::string> base(const std::vector<std::string>& more) {
        std::vector<std::string> args{"--config", settings.string(), "--game-lib",
                                      (dir / "missing.so").string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // Reads the file anew on each call, so it shows the log as the runs so far have left it.
    std::string log() { return zanth::test::read_file(settings / "first-run.log"); }

    zanth::test::TempFolder dir;
    // Must stay below dir, which its initialiser uses. The folder is not created here; tests that
    // need it beforehand create it, and otherwise the program does.
    fs::path settings = dir / "settings";
};

// Each case is one console run judged by its exit status and the beginning of standard error. The
// cases share one settings folder, so "no ROM and no window" relies on no case before it having
// stored a copy.
TEST_F(FirstRunProgram, ConsoleEndings) {
    // A plain file, so that "file/sub" is a folder path nobody can create.
    std::ofstream(dir / "file") << "x";
    // A copy of the program with no resources folder beside it has no recipes, so no edition runs.
    const fs::path bare = dir / "bare" / "zanth";
    fs::create_directories(bare.parent_path());
    fs::copy_file(program, bare);
    // 1024 bytes are enough for a ROM header, so the file is turned down for its first word,
    // "jjjj", which is no known byte order, and not for its size.
    zanth::test::write_file(dir / "junk.z64", std::string(1024, 'j'));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err_start;
        // Comes last so that a case can leave it out; only the case with the bare copy names
        // another program.
        std::string which = fixture_program;
    };
    const std::vector<Case> cases = {
        {"bad option", {"--bogus"}, 2, "unknown argument --bogus\n"},
        {"no runnable edition",
         {"--config", settings.string(), "--no-ui"},
         1,
         "[zanth] this build has no runnable ROM version",
         bare.string()},
        {"failed ROM check", base({"--check-rom", (dir / "junk.z64").string()}), 3, ""},
        {"no ROM and no window", base({"--no-ui"}), 1,
         "[zanth] no stored ROM; pass --rom /path/to/fixt-us-1.1.z64 (.n64/.v64 also accepted)\n[zanth] this "
         "build runs:\n  Orlavel fixture (USA, 1.1)"},
        {"bad ROM without a window", base({"--no-ui", "--rom", (dir / "junk.z64").string()}), 1, "[zanth] "},
        {"another version", base({"--no-ui", "--rom", us11_rom.string(), "--version", "fixt-eu-1.1"}), 1,
         "[zanth] That ROM is Orlavel fixture (USA, 1.1), but --version fixt-eu-1.1 asks for Orlavel fixture "
         "(Europe).\n"},
        {"folder cannot be created",
         {"--config", (dir / "file" / "sub").string(), "--no-ui"},
         7,
         "[zanth] The settings folder cannot be created: The folder where the app keeps its settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run(c.args, {}, c.which);
        EXPECT_EQ(result.status, c.status) << result.err;
        // Only the start is compared, because what follows can hold further lines. An empty
        // err_start accepts whatever was printed.
        EXPECT_TRUE(result.err.starts_with(c.err_start)) << result.err;
    }
    // The "another version" case offered a good ROM. Since the asked version did not match, no
    // copy of it may have been kept.
    EXPECT_FALSE(fs::exists(settings / (std::string(us11_game_id) + ".z64")));

    // ZANTH_UI=0 keeps the window shut without "--no-ui".
    const auto no_window = run(base({}), {{"ZANTH_UI", "0"}});
    EXPECT_EQ(no_window.status, 1);
    EXPECT_TRUE(no_window.err.starts_with("[zanth] no stored ROM; pass --rom")) << no_window.err;
}

// Three runs share one settings folder and their order matters: the first stores the ROM, the
// second has to find it without "--rom", and the third must not take it for another edition.
TEST_F(FirstRunProgram, RomIsStoredAndLaterStartsChooseTheStoredCopy) {
    const auto first = run(base({"--no-ui", "--rom", us11_rom.string()}));
    // Status 4 comes from the library loader, so the ROM had already passed its check and the
    // choice of edition.
    EXPECT_EQ(first.status, 4) << first.err;
    // The comparison stops after the colon, where the system's own reason for the failed load
    // follows.
    EXPECT_TRUE(first.err.starts_with(
        "[zanth] cannot prepare the game for Orlavel fixture (USA, 1.1):\ncannot load " +
        (dir / "missing.so").string() + ": "))
        << first.err;
    const fs::path stored = settings / (std::string(us11_game_id) + ".z64");
    ASSERT_TRUE(fs::exists(stored));
    EXPECT_EQ(zanth::test::read_file(stored), zanth::test::read_file(us11_rom));
    EXPECT_NE(log().find("ROM offered: " + us11_rom.string() + " -> rom_ok"), std::string::npos) << log();

    // No --rom and no window: the stored copy is chosen; ZANTH_GAME_LIB names the library.
    const auto second =
        run({"--config", settings.string(), "--no-ui"}, {{"ZANTH_GAME_LIB", (dir / "missing.so").string()}});
    EXPECT_EQ(second.status, 4) << second.err;
    const std::string text = log();
    EXPECT_NE(text.find("start: config " + settings.string() + ", ui console"), std::string::npos);
    EXPECT_NE(text.find(std::string("ROM: ") + us11_title), std::string::npos);
    EXPECT_NE(text.find("the game library has to be built: "), std::string::npos);

    // "--version" naming another edition does not take this copy.
    const auto other = run(base({"--no-ui", "--version", "fixt-eu-1.1"}));
    // Only the us11 copy is stored. The message names the edition that was asked for, unlike the
    // general "no stored ROM;" of a run without "--version".
    EXPECT_EQ(other.status, 1);
    EXPECT_TRUE(other.err.starts_with("[zanth] no stored ROM for Orlavel fixture (Europe); pass --rom"))
        << other.err;
}

TEST_F(FirstRunProgram, ACopyThatCannotBeKeptEndsWithOneWithoutAWindow) {
    // A folder standing where the stored copy belongs.
    fs::create_directories(settings / (std::string(us11_game_id) + ".z64"));
    const auto result = run(base({"--no-ui", "--rom", us11_rom.string()}));
    // A kept ROM would lead on to the loader and status 4, so 1 shows that the run stopped at the
    // copy.
    EXPECT_EQ(result.status, 1);
    // The text begins a line of its own but not the output, hence the search with a line break in
    // front. These are the words store_failure_message gives with 64 MB or more free, so the test
    // needs that much space where the settings folder lies.
    EXPECT_NE(result.err.find("\n[zanth] The ROM is fine, but the app could not keep a copy of it in " +
                              settings.string() + ". Check that the folder is writable"),
              std::string::npos)
        << result.err;
    EXPECT_NE(log().find("ROM offered: " + us11_rom.string() + " -> rom_ok"), std::string::npos);
}

// A ROM and a settings folder whose names hold ESC, BEL and a line break: every line that names them,
// on the terminal and in first-run.log, shows them escaped, so no byte below 0x20 is left but the
// lines' own ends.
TEST_F(FirstRunProgram, OutsideNamesReachTheTerminalAndTheLogEscaped) {
    // ESC with "[2J" clears a terminal and BEL rings it; the line break could fake a new log line.
    const std::string hostile = "\x1b[2J\x07\n";
    // The expected form: byte 0x1B becomes the four characters \x1b, 0x07 becomes \x07 and the
    // line break becomes \n, while the printable "[2J" stays as it is.
    const std::string shown = "\\x1b[2J\\x07\\n";
    const fs::path rom = dir / ("junk" + hostile + ".z64");
    const fs::path folder = dir / ("settings" + hostile);
    zanth::test::write_file(rom, std::string(1024, 'j'));
    const std::string rom_shown = (dir / ("junk" + shown + ".z64")).string();
    const std::string folder_shown = (dir / ("settings" + shown)).string();
    // This sentence quotes the bare file name, without its folder.
    const std::string not_a_rom = "\"junk" + shown + ".z64\" is not an N64 ROM.";
    fs::create_directories(folder);
    // A folder in place of the lock file makes taking the lock fail. It stays there for both table
    // cases, so the "check-rom" case also shows that checking a ROM works without the lock.
    fs::create_directory(folder / "zanth1.lock");
    const std::vector<std::string> with_folder{"--config", folder.string(), "--game-lib",
                                               (dir / "missing.so").string(), "--no-ui"};
    // Puts the folder, library and "--no-ui" arguments in front of those of a case.
    const auto args = [&](std::vector<std::string> more) {
        more.insert(more.begin(), with_folder.begin(), with_folder.end());
        return more;
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> printed; // each found in standard output and error together
    };
    // The 2 printed after the path is the check's result code, the one rom_page_id turns into
    // rom_not_a_rom.
    const std::vector<Case> cases = {
        {"check-rom",
         args({"--check-rom", rom.string()}),
         3,
         {"[zanth] check-rom " + rom_shown + ": 2\n" + not_a_rom}},
        {"lock cannot be taken",
         args({"--rom", rom.string()}),
         7,
         {"cannot open " + folder_shown + "/zanth1.lock (Linux error ",
          "in:\n  " + folder_shown + "\nMake sure"}},
    };
    // Accepts line breaks, since they end the program's own lines, and refuses DEL along with the
    // bytes below 0x20. Without the cast, a byte such as 0xC3 is -61 where char is signed and
    // would be taken for a control byte.
    const auto control_free = [](const std::string& text) {
        return std::none_of(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        for (const std::string& line : c.printed)
            EXPECT_NE((result.out + result.err).find(line), std::string::npos) << result.out << result.err;
        EXPECT_TRUE(control_free(result.out)) << result.out;
        EXPECT_TRUE(control_free(result.err)) << result.err;
    }

    // With the folder usable, the ROM is offered: its report on the terminal and in the log.
    fs::remove(folder / "zanth1.lock");
    const auto offered = run(args({"--rom", rom.string()}));
    EXPECT_EQ(offered.status, 1) << offered.err;
    EXPECT_TRUE(offered.err.starts_with("[zanth] " + not_a_rom)) << offered.err;
    EXPECT_TRUE(control_free(offered.err)) << offered.err;
    const std::string log = zanth::test::read_file(folder / "first-run.log");
    // The pieces start at the "]" that closes the line's prefix and, here and in the next check,
    // run to the line break, so the whole entry must stand on one line.
    EXPECT_NE(log.find("] start: config " + folder_shown + ", ui console\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] ROM offered: " + rom_shown + " -> rom_not_a_rom\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] " + not_a_rom), std::string::npos) << log;
    EXPECT_TRUE(control_free(log)) << log;
}

TEST_F(FirstRunProgram, SettingsFolderLockEndings) {
    // flock creates a missing lock file but not the folder around it.
    fs::create_directories(settings);
    zanth::platform::ChildProcess holder;
    std::string error;
    // flock starts the shell only once it has the lock, so "held" in holder.out proves that the
    // lock is taken. The sleep keeps it taken while the program runs.
    ASSERT_TRUE(
        holder.start({"flock", (settings / "zanth1.lock").string(), "sh", "-c", "echo held; sleep 60"},
                     {zanth::platform::ChildOutput::Kind::append_to_file, dir / "holder.out"}, error))
        << error;
    // Waits for that word for 30 seconds at most. If it never comes the test goes on and fails at
    // the checks below instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (zanth::test::read_file(dir / "holder.out") != "held\n" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto busy = run(base({"--no-ui", "--rom", us11_rom.string()}));
    EXPECT_EQ(busy.status, 6);
    EXPECT_TRUE(busy.err.starts_with("[zanth] Already running: Orlavel is already open")) << busy.err;
    // The second process is turned away before it writes to the log of a folder that another one
    // is using.
    EXPECT_FALSE(fs::exists(settings / "first-run.log"));
    // The shell and its sleep inherit the open lock file from flock, so ending flock alone would
    // leave the lock held. The whole group has to go.
    holder.kill_group();
    holder.wait();

    // A folder standing where the lock file belongs.
    fs::remove(settings / "zanth1.lock");
    fs::create_directory(settings / "zanth1.lock");
    const auto blocked = run(base({"--no-ui"}));
    // A lock that cannot be opened ends with 7, like a folder that cannot be created; 6 is kept
    // for a lock held by another process.
    EXPECT_EQ(blocked.status, 7);
    EXPECT_TRUE(blocked.err.starts_with("[zanth] The settings folder cannot be written: cannot open " +
                                        (settings / "zanth1.lock").string() + " (Linux error "))
        << blocked.err;
}

TEST_F(FirstRunProgram, WindowEndings) {
    if (!has_display()) GTEST_SKIP() << "needs a display; tools/test.sh runs under xvfb-run";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int status;
    };
    // Serves twice: as a file that is no ROM, and as the non-folder that makes "file/sub"
    // impossible to create.
    std::ofstream(dir / "file") << "x";
    // Status 10 is a quit by the user and 11 an idle timeout. The timeout scripts do nothing after
    // 0.1 seconds, so the idle limit of 0.5 ends them. In the last case the script would quit on a
    // welcome page and give 10; the 4 shows that the ROM went straight on to the loader.
    const std::vector<Case> cases = {
        {"quit on the welcome page", base({}), {{"ZANTH_UI_ACTIONS", "waitpage=welcome|click=quit"}}, 10},
        {"welcome page timed out",
         base({}),
         {{"ZANTH_UI_ACTIONS", "wait=0.1"}, {"ZANTH_UI_IDLE_S", "0.5"}},
         11},
        // ZANTH_UI=1 shows the window even for "--build-game".
        {"a bad ROM, then quit",
         base({"--build-game", "--rom", (dir / "file").string()}),
         {{"ZANTH_UI", "1"}, {"ZANTH_UI_ACTIONS", "waitpage=rom_not_a_rom|click=quit"}},
         10},
        {"settings folder page timed out",
         {"--config", (dir / "file" / "sub").string()},
         {{"ZANTH_UI_ACTIONS", "wait=0.1"}, {"ZANTH_UI_IDLE_S", "0.5"}},
         11},
        {"explicit library refused: no building page",
         base({"--rom", us11_rom.string()}),
         {{"ZANTH_UI_ACTIONS", "waitpage=welcome|click=quit"}},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a display SDL opens a D-Bus connection whose buffer libdbus keeps to the end.
        std::map<std::string, std::string> env = c.env;
        // Passed through Environment like the switches, so it holds for this run only and leaves
        // the test process's own leak check alone.
        env["ASAN_OPTIONS"] = "detect_leaks=0";
        const auto result = run(c.args, env);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
    }
}

} // namespace first_run_program_test
