// Runs the crash test driver in a child process for each way of crashing and reads the report it
// leaves in the settings folder's crash.log and on standard error.
#include "crash_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. It is handed on to the child, which therefore runs
// with the test's own environment.
extern char** environ;

namespace crash_handler_test {

namespace fs = std::filesystem;

// A file that is missing gives an empty string and not an error, so a run that left no report
// fails in the comparisons of its text.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Upper-case and filled to eight digits, the form in which the reports write game addresses and
// function names.
std::string hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string game_name(uint32_t address) {
    return "func_" + hex8(address);
}

// Goes on one character after each match, so overlapping matches would count as well.
size_t count_of(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

struct DriverRun {
    int status = -1; // exit status, or -(signal) when the driver was killed by a signal
    std::string log;
    std::string err;
};

class CrashHandler : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep test processes that run at the same time apart.
        // Clearing the folder first removes what an earlier process with the same id may have
        // left, since an old log would be appended to.
        folder_ =
            fs::temp_directory_path() / ("zanth-crash-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the driver in one mode, waits for its end and gathers what it left. Standard error
    // starts empty on each run, but the log is kept, so two runs in one test leave two reports
    // unless the caller removes the file in between.
    DriverRun run(const std::string& mode) {
        fs::path err_path = folder_ / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard error goes straight to a file, so whatever it wrote before dying is
        // there to read, and there is no pipe that could fill up while the parent waits.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string driver = ZANTH_CRASH_DRIVER;
        std::string folder = folder_.string();
        // The argument array needs writable pointers and a null at its end; the strings behind it
        // live until the function returns, well after the spawn.
        std::vector<char*> argv{driver.data(), folder.data(), const_cast<char*>(mode.c_str()), nullptr};
        pid_t pid = 0;
        DriverRun result;
        int rc = posix_spawn(&pid, driver.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << "cannot start " << driver;
        // Without a child there is nothing to wait for, and the status stays at -1.
        if (rc != 0) return result;
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        // Tells an exit from a kill: exiting with 139 gives 139, while being killed by signal 11
        // gives -11. The expected 139 therefore also shows that the process ended by exiting.
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
        result.log = read_file(log_path());
        result.err = read_file(err_path);
        return result;
    }

    fs::path log_path() const { return folder_ / "crash.log"; }

    fs::path folder_;
};

// One way of crashing, with the pieces its log must contain and those it must not.
struct Case {
    const char* mode;
    int status;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

TEST_F(CrashHandler, EachCrashWritesItsReportAndEndsWithItsStatus) {
    const std::string innermost = "innermost game function: ";
    const std::string host_only = innermost + "(none: host code only)\n";
    // Stops at "+0x" because the offset inside the function depends on how it was compiled.
    auto game_frame = [](uint32_t address) {
        return "[game 0x" + hex8(address) + "] " + game_name(address) + "+0x";
    };
    auto innermost_game = [&](uint32_t address) {
        return innermost + game_name(address) + " (0x" + hex8(address) + ")\n";
    };
    // The statuses 139 and 136 are 128 plus the signal number printed in brackets, 11 and 8; the
    // two abort cases end with 150 instead. The "deep" case fixes the length of the stack list:
    // frame 63 is printed and 64 is not, although the recursion goes deeper.
    const std::vector<Case> cases = {
        {"null",
         139,
         {"EXCEPTION_ACCESS_VIOLATION (11) at address 0x0 ===\n", game_frame(ZANTH_TEST_GAME_READ),
          game_frame(ZANTH_TEST_GAME_OUTER), innermost_game(ZANTH_TEST_GAME_READ),
          "game frames displayed 0, gfx tasks 0\n", "cheats: infinite lives\n"},
         {"fault address = N64"}},
        {"host-only", 139, {"libzanth_crash_game.so+0x", host_only}, {"[game 0x"}},
        {"thread", 139, {game_frame(ZANTH_TEST_GAME_READ), innermost_game(ZANTH_TEST_GAME_READ)}, {}},
        {"divide",
         136,
         {"EXCEPTION_INT_DIVIDE_BY_ZERO (8) at address ", innermost_game(ZANTH_TEST_GAME_DIVIDE)},
         {}},
        {"guest-memory",
         139,
         {"fault address = N64 address 0x80001234 (in RDRAM)\n", innermost_game(ZANTH_TEST_GAME_TOUCH)},
         {}},
        {"overflow", 139, {"EXCEPTION_STACK_OVERFLOW (11)", innermost_game(ZANTH_TEST_GAME_OVERFLOW)}, {}},
        {"deep", 139, {"\n  #63 0x", innermost_game(ZANTH_TEST_GAME_DEEP)}, {"  #64 "}},
        {"abort", 150, {"SIGABRT (6) at address 0x0 ===\n", host_only}, {}},
        {"uncaught", 150, {"SIGABRT (6) at address 0x0 ===\n"}, {}},
    };
    // Checks the shape of the header for every mode, as the time differs on each run; the cases
    // check the exception's name and number. The report starts with an empty line, which sets it
    // off from an earlier one.
    const std::regex header(
        R"(^\n=== ZANTH vexil crash \d{4}-\d\d-\d\d \d\d:\d\d:\d\d: \S+ \(\d+\) at address 0x[0-9a-f]+ ===\n)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Reports are appended, so without this a piece left by the previous mode could satisfy or
        // break the checks of this one.
        fs::remove(log_path());
        DriverRun r = run(c.mode);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(std::regex_search(r.log, header)) << r.log;
        for (const std::string& piece : c.present)
            EXPECT_NE(r.log.find(piece), std::string::npos) << piece << "\n" << r.log;
        for (const std::string& piece : c.absent)
            EXPECT_EQ(r.log.find(piece), std::string::npos) << piece << "\n" << r.log;
        EXPECT_NE(r.log.find("(report appended to " + log_path().string() + ")\n"), std::string::npos)
            << r.log;
        // Standard error carries the same report.
        EXPECT_NE(r.err.find(r.log), std::string::npos) << r.err;
    }
}

TEST_F(CrashHandler, InnermostFrameIsTheFaultingGameFunctionAndItsCallerFollows) {
    DriverRun r = run("null");
    std::smatch first;
    // Captures the text of the two topmost frames, which must stand on neighbouring lines.
    ASSERT_TRUE(std::regex_search(
        r.log, first, std::regex(R"(\n  #00 0x[0-9a-f]+ ([^\n]*)\n  #01 0x[0-9a-f]+ ([^\n]*)\n)")))
        << r.log;
    // A rfind limited to position 0 tests how the text begins, so the game address must come first
    // in the frame. The faulting function is frame 0 and its caller frame 1.
    EXPECT_EQ(first[1].str().rfind("[game 0x" + hex8(ZANTH_TEST_GAME_READ) + "] ", 0), 0u) << r.log;
    EXPECT_EQ(first[2].str().rfind("[game 0x" + hex8(ZANTH_TEST_GAME_OUTER) + "] ", 0), 0u) << r.log;
    // Host frames below the game name the driver's module.
    EXPECT_NE(r.log.find("zanth_crash_driver+0x"), std::string::npos) << r.log;
}

TEST_F(CrashHandler, ReportsAreAppendedToTheLog) {
    // The log is left in place between the two runs on purpose; the order of the two names then
    // shows that the newer report goes at the end.
    run("null");
    DriverRun second = run("abort");
    EXPECT_EQ(count_of(second.log, "=== ZANTH vexil crash "), 2u) << second.log;
    EXPECT_LT(second.log.find("EXCEPTION_ACCESS_VIOLATION"), second.log.find("SIGABRT")) << second.log;
}

TEST_F(CrashHandler, CrashWhileWritingTheReportEndsWithStatusThree) {
    // The driver's report callback faults while the report is being written. The status 3 sets
    // this ending apart from the 139 of a first fault that is fully reported.
    DriverRun r = run("second-crash");
    EXPECT_EQ(r.status, 3);
    // The first report got as far as its header; the second crash wrote nothing of its own.
    EXPECT_EQ(count_of(r.log, "=== ZANTH vexil crash "), 1u) << r.log;
    EXPECT_EQ(r.log.find("innermost game function"), std::string::npos) << r.log;
}

TEST_F(CrashHandler, ReportStillReachesStandardErrorWhenTheLogCannotBeOpened) {
    // A folder cannot be opened for writing, so this blocks the log whatever rights the test runs
    // with.
    fs::create_directories(log_path()); // a folder where the log file should be
    DriverRun r = run("null");
    // The status is the one the same crash has with a working log, so losing the file does not
    // change how the process ends.
    EXPECT_EQ(r.status, 139);
    EXPECT_NE(r.err.find(game_name(ZANTH_TEST_GAME_READ)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("could not be opened: report on standard error only"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("report appended"), std::string::npos) << r.err;
}

} // namespace crash_handler_test
