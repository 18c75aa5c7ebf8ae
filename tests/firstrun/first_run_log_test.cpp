// first-run.log: header, rotation, stamps, whole lines under many threads, and say().
#include "firstrun/first_run_log.h"

#include "process_log.h"
#include "temp_folder.h"

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace first_run_log_test {

namespace fs = std::filesystem;
using namespace zanth::firstrun;

// Drives RunLog in temporary folders and reads the files back to check headers, rotation, links
// and time stamps. Lines count only between a successful open and the end of the log; what is
// written earlier is dropped. RunLog::write takes a va_list, so the tests go through write_line,
// which builds one from ordinary arguments. The last tests leave RunLog objects aside: say and log
// write to the log in the folder given by process_log_folder, and seconds_since is checked against
// the steady clock.
void write_line(RunLog& log, const char* format, ...) {
    va_list args;
    va_start(args, format);
    log.write(format, args);
    va_end(args);
}

// The leading newline is part of the header: it leaves a blank line between the runs in one file.
const std::regex header_pattern("\n=== \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  engine ABI 7  \\(times are "
                                "seconds since this start\\) ===\n");

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the final newline, so a text that ends in one gives no extra empty line at the
    // end.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(FirstRunLog, HeaderOncePerOpenAndLinesOnlyWhileOpen) {
    zanth::test::TempFolder folder;
    RunLog log;
    write_line(log, "before open %d", 1);
    log.open(folder.path());
    // Opening the same folder again must change nothing. A second header would stay in the rest of
    // the text and break the full match below.
    log.open(folder.path());
    write_line(log, "hello %s %d", "world", 42);

    std::string text = zanth::test::read_file(folder / log_file_name);
    std::smatch header;
    ASSERT_TRUE(std::regex_search(text, header, header_pattern)) << text;
    EXPECT_EQ(header.position(0), 0);
    std::string rest = header.suffix();
    // regex_match has to cover the whole rest, so this also proves that exactly one line follows
    // the header. The stamp is padded with spaces: three of them before a value such as 0.004.
    EXPECT_TRUE(std::regex_match(rest, std::regex("\\[ {3}0\\.\\d{3}\\] hello world 42\n"))) << rest;
    EXPECT_EQ(text.find("before open"), std::string::npos);
}

TEST(FirstRunLog, RotatesOnlyAboveOneMebibyte) {
    const struct {
        size_t size;
        // The limit itself is still allowed: 1048576 bytes stay in place, and one byte more moves
        // the file away.
        bool rotates;
    } cases[] = {{1048576, false}, {1048577, true}};
    for (const auto& c : cases) {
        zanth::test::TempFolder folder;
        const std::string old(c.size, 'o');
        zanth::test::write_file(folder / log_file_name, old);
        // An older rotated file is present from the start. It must be replaced when the log
        // rotates and left alone when it does not.
        zanth::test::write_file(folder / old_log_file_name, "older");
        {
            // The inner block ends the log's life before its file is read back.
            RunLog log;
            log.open(folder.path());
            write_line(log, "new run");
        }
        std::string text = zanth::test::read_file(folder / log_file_name);
        if (c.rotates) {
            EXPECT_EQ(zanth::test::read_file(folder / old_log_file_name), old);
            EXPECT_TRUE(std::regex_search(text, std::regex("^\n=== "))) << c.size;
        } else {
            EXPECT_EQ(zanth::test::read_file(folder / old_log_file_name), "older");
            EXPECT_EQ(text.compare(0, old.size(), old), 0) << c.size;
            // Without rotation the new header follows the old content directly, at offset
            // old.size().
            EXPECT_EQ(text.compare(old.size(), 5, "\n=== "), 0) << c.size;
        }
        EXPECT_NE(text.find("] new run\n"), std::string::npos);
    }
}

TEST(FirstRunLog, MissingFolderLosesOutputOnly) {
    zanth::test::TempFolder folder;
    RunLog log;
    // The folder must not be created by open, and the failed open must leave the log usable for
    // the next one.
    log.open(folder / "missing");
    write_line(log, "lost");
    EXPECT_FALSE(fs::exists(folder / "missing"));
    // A later open that works starts the log.
    log.open(folder.path());
    write_line(log, "kept");
    EXPECT_NE(zanth::test::read_file(folder / log_file_name).find("] kept\n"), std::string::npos);
}

// A link placed under the log's name, even to a file over the rotation size, is neither followed,
// measured nor moved: the log stays closed with one line, and the file it points at is untouched.
TEST(FirstRunLog, NeverWritesThroughALink) {
    zanth::test::TempFolder folder;
    const fs::path outside = folder / "outside.txt";
    // One byte over the limit, so an open that measured the target of the link would try to
    // rotate.
    const std::string kept(log_rotate_bytes + 1, 'k');
    zanth::test::write_file(outside, kept);
    // The log gets a subfolder of its own, which puts the target of the link outside it.
    fs::create_directory(folder / "settings");
    const fs::path path = folder / "settings" / log_file_name;
    fs::create_symlink(outside, path);
    RunLog log;
    ::testing::internal::CaptureStderr();
    log.open(folder / "settings");
    // The whole of stderr is compared, so a second message would fail the test as well.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[zanth] " + path.string() + " is a symbolic link; the first-run log is not written\n");
    write_line(log, "lost");
    EXPECT_EQ(zanth::test::read_file(outside), kept);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_FALSE(fs::exists(folder / "settings" / old_log_file_name));
}

TEST(FirstRunLog, LinesFromManyThreadsStayWholeAndStampsNeverGoBack) {
    zanth::test::TempFolder folder;
    RunLog log;
    log.open(folder.path());
    constexpr int threads = 8;
    constexpr int lines_per_thread = 1000;
    const std::string padding(200, 'x');
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < lines_per_thread; ++i)
                write_line(log, "thread %d line %d %s", t, i, padding.c_str());
        });
    }
    for (std::thread& w : writers) w.join();

    std::vector<std::string> lines = lines_of(zanth::test::read_file(folder / log_file_name));
    // 8 threads with 1000 lines each, plus 2, makes 8002. Lost or split lines already show here,
    // before the loop looks at their content.
    ASSERT_EQ(lines.size(), 2u + threads * lines_per_thread); // blank line and header first
    const std::regex line_pattern("\\[ *(\\d+\\.\\d{3})\\] thread (\\d) line (\\d+) (x+)");
    std::vector<int> next(threads, 0);
    double last_stamp = 0;
    for (size_t n = 2; n < lines.size(); ++n) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[n], m, line_pattern)) << lines[n];
        double stamp = std::stod(m[1]);
        // Equal stamps are fine, since many lines fall within one millisecond. A smaller one would
        // mean that the stamp was taken in a different order from the writing.
        EXPECT_GE(stamp, last_stamp);
        last_stamp = stamp;
        int t = std::stoi(m[2]);
        // Threads may mix freely, but the lines of one thread must appear in order without gaps or
        // repeats. The pattern allows one digit for the thread, which fits the 8 entries of next.
        EXPECT_EQ(std::stoi(m[3]), next[t]++);
        // A line cut short or mixed with another would not have its full 200 x characters.
        EXPECT_EQ(m[4].length(), padding.size());
    }
}

TEST(FirstRunLog, SayPrintsAndLogsCutToTheBuffer) {
    const fs::path folder = zanth::test::process_log_folder();
    const std::string long_text(3000, 'a');
    ::testing::internal::CaptureStdout();
    say("[first-run] %s", long_text.c_str());
    // This second line is needed by the search below, which expects the opening bracket of a next
    // line right after the cut text.
    log("file only %d", 7);
    std::string printed = ::testing::internal::GetCapturedStdout();

    // The prefix takes 12 of the 2047 characters, so 2035 of the 3000 letters remain. The cut
    // applies before the newline is added, so the line still ends properly.
    const std::string expected = ("[first-run] " + long_text).substr(0, 2047);
    // An exact match also shows that log printed nothing to stdout.
    EXPECT_EQ(printed, expected + "\n");
    std::string text = zanth::test::read_file(folder / log_file_name);
    // Searched for rather than matched whole, because this log belongs to the process and may hold
    // other lines.
    EXPECT_NE(text.find("] " + expected + "\n["), std::string::npos);
    EXPECT_NE(text.find("] file only 7\n"), std::string::npos);
}

// The elapsed time is bounded by the clock readings around the call, however long the call is held up
// (a nanosecond more for the rounding of the divisions).
TEST(FirstRunLog, SecondsSince) {
    const int64_t before = steady_now_ns();
    const double elapsed = seconds_since(before - 1500000000);
    // Read after the call, so it covers all the time the call can have seen: if 0.2 seconds pass
    // in between, elapsed must lie between 1.5 and 1.7.
    const double taken = static_cast<double>(steady_now_ns() - before) / 1e9;
    EXPECT_GE(elapsed, 1.5);
    EXPECT_LE(elapsed, 1.5 + taken + 1e-9);
}

} // namespace first_run_log_test
