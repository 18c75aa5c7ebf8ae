// Child processes through real children: arguments arrive unchanged, exit statuses come back,
// output lands where it was sent.
#include "platform/process.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace process_test {

namespace fs = std::filesystem;
using zanth::platform::run_process;

// Gives each test an empty folder of its own, made in SetUp and removed with its contents in
// TearDown. The process id and the test's name are both in the folder's name, so tests running at
// the same time in separate processes do not touch each other's files.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / ("zanth_process_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that was cut off may have left a folder of the same
        // name; a log found there would be appended to.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A file that cannot be opened gives an empty string, not a failure; running() relies on that
    // for a process that is gone.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Whether the process runs: it exists and has not ended (a zombie's state is Z).
    static bool running(int pid) {
        const std::string stat = read("/proc/" + std::to_string(pid) + "/stat");
        // The program's name stands in parentheses and may itself hold blanks or parentheses, so
        // the search is for the last one. In "12 (sh) S 1" it is at index 5 and the state at index
        // 7.
        const std::size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    }

    fs::path folder_;
};

TEST_F(ProcessTest, ArgumentsReachTheChildUnchanged) {
    const std::vector<std::string> arguments = {
        "plain",     "with blank",    "",         "\"quoted\"", "a\"b",
        "tab\there", "back\\slash\\", "'single'", "$HOME;*|&",  "-n"};
    // printf repeats its format for each remaining argument, so each comes back followed by a NUL,
    // the one byte that an argument cannot contain. Blanks, tabs and empty arguments therefore
    // stay distinguishable.
    std::vector<std::string> command = {"printf", "%s\\0"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    fs::path log = folder_ / "out.log";

    ASSERT_EQ(run_process(command, log), 0);

    std::string out = read(log);
    std::vector<std::string> received;
    // Two NULs in a row give an empty string, which is how the empty argument is counted. After
    // the last NUL begin equals out.size() and the loop ends.
    for (size_t begin = 0; begin < out.size();) {
        size_t end = out.find('\0', begin);
        ASSERT_NE(end, std::string::npos) << out;
        received.push_back(out.substr(begin, end - begin));
        begin = end + 1;
    }
    EXPECT_EQ(received, arguments);
}

TEST_F(ProcessTest, ExitStatusesAndStartFailures) {
    EXPECT_EQ(run_process({"sh", "-c", "exit 0"}, {}), 0);
    EXPECT_EQ(run_process({"sh", "-c", "exit 7"}, {}), 7);
    EXPECT_EQ(run_process({"sh", "-c", "exit 255"}, {}), 255);
    // A child ended by a signal is reported as 128 plus the signal's number, as shells do: SIGTERM
    // is 15, so 143.
    EXPECT_EQ(run_process({"sh", "-c", "kill -TERM $$"}, {}), 128 + 15);
    // An empty command, a name not found and a path to a missing file all give the same value,
    // apart from the exit statuses above.
    EXPECT_EQ(run_process({}, {}), zanth::platform::process_not_started);
    EXPECT_EQ(run_process({"zanth-no-such-program"}, {}), zanth::platform::process_not_started);
    EXPECT_EQ(run_process({(folder_ / "missing").string()}, {}), zanth::platform::process_not_started);
}

TEST_F(ProcessTest, LogIsAppendedAndCreated) {
    fs::path log = folder_ / "tool.log";
    // The log does not exist yet, so this run must create it, and both streams must land in it in
    // the order written. The next run must add to the end.
    ASSERT_EQ(run_process({"sh", "-c", "echo out; echo err >&2"}, log), 0);
    ASSERT_EQ(run_process({"sh", "-c", "echo again"}, log), 0);
    EXPECT_EQ(read(log), "out\nerr\nagain\n");
}

TEST_F(ProcessTest, UnopenableLogLeavesTheChildRunning) {
    // A folder stands where the log should be: the child still runs, with our own output.
    fs::create_directories(folder_ / "log_is_a_folder");
    EXPECT_EQ(run_process({"sh", "-c", "exit 3"}, folder_ / "log_is_a_folder"), 3);
}

TEST_F(ProcessTest, CapturedOutputAndOwnProcessGroup) {
    std::string output;
    // The shell reads its own stat line, whose first five fields are process id, name, state,
    // parent and process group, and prints the first and the fifth. The "e" goes to standard error
    // and must arrive in the same string.
    ASSERT_EQ(zanth::platform::run_process_captured(
                  {"sh", "-c", "read -r p c s pp g rest </proc/$$/stat; echo $p $g; echo e >&2"}, output),
              0);
    // "<pid> <pgid>": the child leads a group of its own.
    std::istringstream words(output);
    // Empty output would leave both numbers at 0 and so equal; the check that pid is above 0 rules
    // that out.
    long pid = 0, pgid = 0;
    std::string err;
    words >> pid >> pgid >> err;
    EXPECT_GT(pid, 0);
    EXPECT_EQ(pid, pgid) << output;
    EXPECT_EQ(err, "e");
}

TEST_F(ProcessTest, CaptureEndsWithTheChildEvenWhenAGrandchildKeepsTheOutput) {
    std::string output;
    // The background sleep inherits the shell's output and outlives it; the shell prints the
    // sleep's process id and ends at once with status 4.
    ASSERT_EQ(zanth::platform::run_process_captured({"sh", "-c", "sleep 60 & echo $!; exit 4"}, output), 4);
    int grandchild = std::stoi(output);
    ASSERT_GT(grandchild, 0);
    // The grandchild still holds the pipe: the wait ended with the child, not with the pipe.
    EXPECT_TRUE(running(grandchild)) << "the capture waited for the grandchild's end";
    ::kill(grandchild, SIGKILL);
}

TEST_F(ProcessTest, OnlyTheStandardDescriptorsReachTheChild) {
    // Opened the way a library might, without close-on-exec.
    const fs::path file = folder_ / "inheritable.txt";
    // Without O_CLOEXEC this descriptor would survive into the child, so a low number such as 3 in
    // the listing would show that it was passed on.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    std::string output;
    ASSERT_EQ(zanth::platform::run_process_captured({"sh", "-c", "ls /proc/$$/fd"}, output), 0);
    ::close(fd);
    std::istringstream listing(output);
    std::vector<int> fds;
    for (int n; listing >> n;) fds.push_back(n);
    // The shell may hold one descriptor of its own for the listing (10 in dash, 255 in bash).
    for (int n : fds) EXPECT_TRUE(n <= 2 || n >= 10) << output;
    // An empty listing would pass the loop above without a single check; standard output must be
    // in it.
    EXPECT_NE(std::find(fds.begin(), fds.end(), 1), fds.end()) << output;
}

// Only builds a string, so it needs no child process.
TEST(WindowsCommandLine, QuotesSoTheRuntimeSplitsBackTheSameWords) {
    const struct {
        std::string word;
        std::string quoted;
    } cases[] = {
        {"ab", "ab"},
        {"a b", "\"a b\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\", "a\\"},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"", "\"\""},
        {"C:\\x y\\", "\"C:\\x y\\\\\""},
        {"tab\there", "\"tab\there\""},
        {"-DZANTH_CODE_CLASS=\"main\"", "\"-DZANTH_CODE_CLASS=\\\"main\\\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zanth::platform::windows_command_line({c.word}), c.quoted) << c.word;
    }
    // Words are joined by one blank, and an empty word keeps its place as a pair of quotes.
    EXPECT_EQ(zanth::platform::windows_command_line({"clang", "a b", ""}), "clang \"a b\" \"\"");
}

} // namespace process_test
