// Tool runs through real children: arguments, exit codes, the log lines, cancelling a whole
// process tree, no inherited lock, and the toolchain lookup.
#include "env_var.h"
#include "firstrun/settings_lock.h"
#include "firstrun/shell_open.h"
#include "firstrun/tool_run.h"
#include "firstrun/toolchain.h"

#include "process_log.h"
#include "temp_folder.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <sstream>
#include <thread>

namespace tool_run_test {

namespace fs = std::filesystem;
using namespace zanth::firstrun;
using zanth::test::read_file;
using zanth::test::write_file;
using Clock = std::chrono::steady_clock;

// Runs small commands through run_tool and checks the exit code, the output collected in a log
// file and the lines added to the process's first-run log. Tools report their own arguments,
// process ids or open descriptors through that output, which is read after the run or polled
// during it. Further tests cover the tail of a log, the compiler lookup and opening a path on the
// desktop. The first-run log is shared by the runs in this process, so checks search it for a
// match instead of comparing the whole text.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// Alive means a process that is neither gone nor a zombie waiting for its parent.
bool alive(int pid) {
    // The stat file disappears with its process, so an empty read means the process is gone.
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return false;
    // The command name stands in parentheses and may itself contain one, so the last is taken. The
    // state letter follows two characters later: in "42 (sh) S" the parenthesis is at 6 and the
    // state at 8.
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

using zanth::test::EnvVar;

TEST(ToolRun, ArgumentsReachTheToolUnchangedAndTheRunIsLogged) {
    zanth::test::TempFolder folder;
    const fs::path first_run_log = zanth::test::process_log_folder() / log_file_name;
    // Spaces, an empty string, quotes and a backslash would be changed or lost if a shell parsed
    // the command line.
    const std::vector<std::string> arguments = {"a b", "", "-DZANTH_CODE_CLASS=\"main\"", "x\\\"y", "it's"};
    // printf repeats its format for each argument and ends each with a zero byte, the one byte an
    // argument cannot contain. Splitting on it therefore gives back the exact list, the empty
    // argument included.
    CompileJob job = {"printf", "%s\\0"};
    job.insert(job.end(), arguments.begin(), arguments.end());
    const fs::path tool_log = folder / "logs" / "tool.log";
    fs::create_directories(tool_log.parent_path());

    ASSERT_EQ(run_tool(job, tool_log), 0);

    std::string out = read_file(tool_log);
    EXPECT_EQ(split(out, '\0'), arguments);
    std::string text = read_file(first_run_log);
    // The logged command is for reading, not for pasting into a shell: only the argument with a
    // space gets quotes, the empty one shows as two spaces in a row, and inner quotes are not
    // escaped.
    EXPECT_NE(text.find("] run: printf %s\\0 \"a b\"  -DZANTH_CODE_CLASS=\"main\" x\\\"y it's\n"),
              std::string::npos)
        << text;
    // The path becomes part of a pattern, so its dots are escaped to match only themselves.
    EXPECT_TRUE(std::regex_search(
        text, std::regex("\\]   -> exit 0 in \\d+\\.\\d\\d s \\(output: " +
                         std::regex_replace(tool_log.string(), std::regex("[.]"), "\\.") + "\\)\n")))
        << text;
}

TEST(ToolRun, ExitCodesFromToolsRunningSideBySide) {
    zanth::test::TempFolder folder;
    const fs::path first_run_log = zanth::test::process_log_folder() / log_file_name;
    // 1000 cannot be an exit status, so a slot that was never written stands out.
    std::vector<int> results(6, 1000);
    std::vector<std::thread> workers;
    for (int i = 0; i < 6; ++i) {
        // The index is captured by value because the loop goes on changing it. Each worker writes
        // only its own slot, so the vector needs no lock.
        workers.emplace_back([&, i] {
            results[i] =
                run_tool({"sh", "-c", "echo job " + std::to_string(i) + "; exit " + std::to_string(i * 40)},
                         folder / ("job" + std::to_string(i) + ".log"));
        });
    }
    for (std::thread& w : workers) w.join();
    for (int i = 0; i < 6; ++i) {
        // The codes run from 0 to 200 in steps of 40: they fit the eight bits of an exit status,
        // and no two are equal, so swapped results would show.
        EXPECT_EQ(results[i], i * 40);
        EXPECT_EQ(read_file(folder / ("job" + std::to_string(i) + ".log")),
                  "job " + std::to_string(i) + "\n");
    }

    // A tool that cannot be started gives -1, outside the range of real exit codes, and the
    // attempt is still logged.
    EXPECT_EQ(run_tool({"zanth-no-such-tool", "x"}, folder / "missing.log"), -1);
    EXPECT_EQ(run_tool({"true"}, {}), 0);
    std::string text = read_file(first_run_log);
    EXPECT_NE(text.find("] run: zanth-no-such-tool x\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        text, std::regex("-> exit -1 in \\d+\\.\\d\\d s \\(output: [^)]*missing\\.log\\)")));
    // The pattern ties the exit line directly to the run line above it. This holds because the
    // workers have been joined and no other run can write in between. An empty log path is logged
    // as "inherited".
    EXPECT_TRUE(std::regex_search(text, std::regex("] run: true\n\\[[ .0-9]+\\]   -> exit 0 in [.0-9]+ s "
                                                   "\\(output: inherited\\)\n")));
}

TEST(ToolRun, CancelEndsTheToolAndEverythingItStarted) {
    zanth::test::TempFolder folder;
    const fs::path tool_log = folder / "long.log";
    std::atomic<uint8_t> cancel{0};
    Clock::time_point cancelled_at;
    // The children would live ten minutes: every limit below is far from the kill's microseconds and
    // far from their own end, so that only a hang guard, never a busy machine, can reach one.
    std::thread canceller([&] {
        // Cancel once the tool and its two background children have told their ids.
        auto deadline = Clock::now() + std::chrono::minutes(2);
        // The deadline lets the cancel go out even if the tool never prints its three ids, so the
        // run below cannot hang on it.
        while (split(read_file(tool_log), '\n').size() < 3 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        cancelled_at = Clock::now();
        cancel.fetch_or(2); // other bits are not a cancel
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancelled_at = Clock::now();
        cancel.fetch_or(1);
    });
    // The shell prints the ids of both background children and then its own, and wait keeps it
    // alive until the cancel.
    int result =
        run_tool({"sh", "-c", "sleep 600 & echo $!; sleep 600 & echo $!; echo $$; wait"}, tool_log, &cancel);
    // Taken before the join, so that time spent waiting for the canceller does not count.
    Clock::time_point returned = Clock::now();
    // cancelled_at is a plain variable written by the other thread; only after this join may it be
    // read.
    canceller.join();

    // A cancelled run gives -2, distinct from -1 for a tool that did not start.
    EXPECT_EQ(result, -2);
    // Only a run that waited for its children's ten minutes comes near this.
    EXPECT_LT(returned - cancelled_at, std::chrono::minutes(5)) << "the run waited for the tool's children";
    std::vector<std::string> ids = split(read_file(tool_log), '\n');
    ASSERT_EQ(ids.size(), 3u);
    for (const std::string& id : ids) {
        int pid = std::stoi(id);
        auto deadline = Clock::now() + std::chrono::minutes(2);
        // A killed child may take a moment to go, or stay a zombie until its new parent collects
        // it; alive counts a zombie as dead.
        while (alive(pid) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(alive(pid)) << "process " << pid << " outlived the cancel";
    }
}

TEST(ToolRun, ToolsDoNotInheritTheLockOrTheLog) {
    zanth::test::TempFolder folder;
    // The links under /proc show resolved paths, so both paths are made canonical before
    // comparing. The lock's path is resolved only after locking, since canonical needs the file to
    // exist.
    const fs::path log_path = fs::canonical(zanth::test::process_log_folder() / log_file_name);
    const fs::path lock_path = folder / lock_file_name;
    std::string error;
    ASSERT_EQ(lock_settings_folder(lock_path, error), lock_held) << error;
    const fs::path lock_real = fs::canonical(lock_path);

    // Our own descriptors of both files are close-on-exec.
    int checked = 0;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor may be closed between the listing and this read; the error code lets the
        // loop skip it.
        std::error_code ec;
        fs::path target = fs::read_symlink(fd.path(), ec);
        if (ec || (target != lock_real && target != log_path)) continue;
        std::string info = read_file("/proc/self/fdinfo/" + fd.path().filename().string());
        size_t at = info.find("flags:");
        ASSERT_NE(at, std::string::npos);
        // The kernel prints these flags in octal, hence base 8. With O_CLOEXEC as 02000000, a
        // value of 02100001 has it set.
        unsigned long flags = std::stoul(info.substr(at + 6), nullptr, 8);
        EXPECT_NE(flags & O_CLOEXEC, 0u) << target;
        ++checked;
    }
    // One descriptor for the lock and one for the log. Without this count the loop would also pass
    // when it matched nothing.
    EXPECT_EQ(checked, 2);

    // The tool lists what its own descriptors point at.
    const fs::path listing = folder / "fds.log";
    ASSERT_EQ(run_tool({"sh", "-c", "ls -l /proc/$$/fd"}, listing), 0);
    std::string fds = read_file(listing);
    // Finding the tool's own output file proves that the listing worked, which gives the two
    // absences below their meaning.
    EXPECT_NE(fds.find(listing.filename().string()), std::string::npos) << fds;
    EXPECT_EQ(fds.find(lock_real.string()), std::string::npos) << fds;
    EXPECT_EQ(fds.find(log_path.string()), std::string::npos) << fds;
}

TEST(ToolRun, LogTailKeepsTheLastTwelveLines) {
    zanth::test::TempFolder folder;
    auto numbered = [](int first, int last, const char* end) {
        std::string text;
        for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + end;
        return text;
    };
    auto indented = [](int first, int last) {
        std::string text;
        for (int i = first; i <= last; ++i) text += "    line " + std::to_string(i) + "\n";
        return text;
    };
    write_file(folder / "five.log", numbered(1, 5, "\n"));
    write_file(folder / "thirty.log", numbered(1, 30, "\n"));
    // The last line has no line break in the file, yet the expected tail ends it with one.
    write_file(folder / "open_end.log", numbered(1, 2, "\n") + "line 3");
    write_file(folder / "crlf.log", "a\r\nb\r\n");
    write_file(folder / "empty.log", "");
    EXPECT_EQ(log_tail(folder / "five.log"), indented(1, 5));
    // The last twelve of thirty lines are 19 to 30, both ends included.
    EXPECT_EQ(log_tail(folder / "thirty.log"), indented(19, 30));
    EXPECT_EQ(log_tail(folder / "open_end.log"), indented(1, 3));
    // Only the line feed ends a line; the carriage return is kept as part of the text.
    EXPECT_EQ(log_tail(folder / "crlf.log"), "    a\r\n    b\r\n");
    EXPECT_EQ(log_tail(folder / "empty.log"), "");
    EXPECT_EQ(log_tail(folder / "missing.log"), "");
}

TEST(Toolchain, FoundOnlyWhereTheBuildLooks) {
    zanth::test::TempFolder resources;
    Toolchain toolchain;
    std::string error;
    EnvVar no_fake("ZANTH_FAKE_NO_COMPILER", nullptr);
    EXPECT_FALSE(find_toolchain(resources.path(), toolchain, error));
    EXPECT_EQ(error, "The bundled compiler (resources/toolchain/bin/clang) is missing: reinstall the app.");

    // An empty file without execute permission is enough, so the lookup does not try to run the
    // compiler. The path of clang++ is returned although no such file exists here.
    write_file(resources / "toolchain" / "bin" / "clang", "");
    error.clear();
    ASSERT_TRUE(find_toolchain(resources.path(), toolchain, error)) << error;
    EXPECT_EQ(toolchain.cc, (resources / "toolchain" / "bin" / "clang").string());
    EXPECT_EQ(toolchain.cxx, (resources / "toolchain" / "bin" / "clang++").string());
    EXPECT_TRUE(toolchain.flags.empty());

    // The variable counts by being set, even to an empty string, and it overrides the compiler
    // file that is present by now.
    for (const char* value : {"", "1"}) {
        EnvVar fake("ZANTH_FAKE_NO_COMPILER", value);
        EXPECT_FALSE(find_toolchain(resources.path(), toolchain, error)) << '"' << value << '"';
    }
}

TEST(Toolchain, TheBuildsCompilerLinksWork) {
    const fs::path resources = fs::path(ZANTH_BINARY_DIR) / "bin" / "resources";
    Toolchain toolchain;
    std::string error;
    EnvVar no_fake("ZANTH_FAKE_NO_COMPILER", nullptr);
    ASSERT_TRUE(find_toolchain(resources, toolchain, error)) << error;
    zanth::test::TempFolder folder;
    // An exit status of 3 is unlikely to come from a failure to start, so seeing it below shows
    // that the program was compiled, linked and run.
    write_file(folder / "three.c", "int main(void) { return 3; }\n");
    CompileJob compile = {toolchain.cc};
    compile.insert(compile.end(), toolchain.flags.begin(), toolchain.flags.end());
    compile.insert(compile.end(), {"-o", (folder / "three").string(), (folder / "three.c").string()});
    ASSERT_EQ(run_tool(compile, folder / "cc.log"), 0) << read_file(folder / "cc.log");
    EXPECT_EQ(run_tool({(folder / "three").string()}, {}), 3);
}

TEST(ShellOpen, StartsTheDesktopHandlerWithThePathAsOneArgument) {
    zanth::test::TempFolder folder;
    const fs::path received = folder / "received";
    write_file(folder / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + received.string() +
                                                ".tmp'\n/bin/mv '" + received.string() + ".tmp' '" +
                                                received.string() + "'\n");
    fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
    EnvVar path("PATH", (folder / "bin").c_str());

    // The first path would be altered by a shell, through its spaces, quotes and $HOME. The second
    // looks like an option, so it must arrive as "./-n".
    const struct {
        fs::path given;
        std::string expected;
    } cases[] = {
        {folder / "log folder \"quoted\" $HOME", (folder / "log folder \"quoted\" $HOME").string() + '\0'},
        {"-n", std::string("./-n") + '\0'},
    };
    for (const auto& c : cases) {
        // A result left by the previous case would end the wait at once and be compared with the
        // wrong path.
        fs::remove(received);
        ASSERT_TRUE(shell_open(c.given));
        // The handler runs on its own; the limit only keeps one that never writes from hanging the suite.
        auto deadline = Clock::now() + std::chrono::minutes(2);
        while (!fs::exists(received) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(read_file(received), c.expected);
    }

    // This folder was never created, so no handler can be found and the call has to report
    // failure.
    EnvVar no_handler("PATH", (folder / "empty").c_str());
    EXPECT_FALSE(shell_open(folder.path()));
}

} // namespace tool_run_test
