// The game library's compile and link commands, and the pool that runs compile jobs.
#include "firstrun/active_progress.h"
#include "firstrun/compile_commands.h"
#include "firstrun/compile_jobs.h"
#include "platform/platform.h"

#include "env_var.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace compile_commands_test {

namespace fs = std::filesystem;
using namespace zanth::firstrun;
using zanth::test::EnvVar;
using zanth::test::TempFolder;
using zanth::test::write_file;
using Args = std::vector<std::string>;

// Joins the lists in the order given, so that an expected command can be written in its groups and
// still be compared argument by argument.
Args concat(std::initializer_list<Args> parts) {
    Args all;
    for (const Args& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(CompileCommands, TranslatedSourcesAreFuncsCFilesInPathOrder) {
    TempFolder temp;
    // Created out of order on purpose. Left out are names without the `funcs_` start, which must
    // stand at the very beginning, and those with another extension, where `.C` doesn't count as
    // `.c`.
    for (const char* name : {"funcs_2.c", "funcs_10.c", "funcs_0.c", "funcs.h", "other.c", "funcs_a.C",
                             "funcs_1.c", "funcs_3.cpp", "xfuncs_4.c"}) {
        write_file(temp / "VexililedFuncs" / name, "");
    }
    std::vector<fs::path> sources = translated_sources(temp.path());
    std::vector<std::string> names;
    for (const fs::path& source : sources) names.push_back(source.filename().string());
    // The order is that of text, not of numbers: funcs_10.c comes before funcs_2.c because '1'
    // sorts before '2'.
    EXPECT_EQ(names, (Args{"funcs_0.c", "funcs_1.c", "funcs_10.c", "funcs_2.c"}));
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(translated_sources(temp / "missing").empty());
}

TEST(CompileCommands, ExactArgumentListsAndObjectOrder) {
    Toolchain toolchain{"/tc/clang", "/tc/clang++", {"--flag-a", "--flag-b"}, "test"};
    const std::string work = "/w/work-K";
    // The quote in the class would break if a command went through a shell or were escaped on the
    // way.
    CompileCommands commands(toolchain, "/res", work, "K\"x");
    const Args includes{"-I/res/sdk/include", "-I/res/sdk/src", "-I/w/work-K/VexililedFuncs"};
    EXPECT_EQ(commands.include_flags(), includes);

    // link_job() takes no list of sources: it names the objects of the jobs made earlier by the
    // same CompileCommands, so the job calls come before it.
    std::vector<CompileJob> c =
        commands.c_jobs({work + "/VexililedFuncs/funcs_0.c", work + "/VexililedFuncs/funcs_10.c"});
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1],
              concat({{"/tc/clang", "--flag-a", "--flag-b"},
                      {"-std=gnu11", "-O2", "-w", "-DNDEBUG", "-fno-strict-aliasing", "-fPIC",
                       "-fvisibility=hidden"},
                      includes,
                      {"-c", "/w/work-K/VexililedFuncs/funcs_10.c", "-o", "/w/work-K/obj/funcs_10.o"}}));

    std::vector<CompileJob> cxx = commands.cxx_jobs();
    ASSERT_EQ(cxx.size(), 3u);
    // Unlike the C jobs, the C++ jobs go without -fno-strict-aliasing. The toolchain's own flags
    // come right after the compiler in both.
    const Args cxx_head = concat({{"/tc/clang++", "--flag-a", "--flag-b"},
                                  {"-std=c++20", "-O2", "-w", "-DNDEBUG", "-fPIC", "-fvisibility=hidden"},
                                  includes});
    // The class reaches the compiler as one argument with its quotes, whatever it holds.
    EXPECT_EQ(cxx[0], concat({cxx_head,
                              {"-DZANTH_CODE_CLASS=\"K\"x\"", "-c", "/res/sdk/game/game_lib.cpp", "-o",
                               "/w/work-K/obj/game_lib.o"}}));
    // The define makes the preprocessor replace the name `dmem` with zanth_game_dmem in this
    // source and the next. Neither it nor -msse4.1 is given to game_lib.cpp.
    EXPECT_EQ(cxx[1], concat({cxx_head,
                              {"-Ddmem=zanth_game_dmem", "-msse4.1", "-c", "/res/sdk/game/game_rsp.cpp", "-o",
                               "/w/work-K/obj/game_rsp.o"}}));
    EXPECT_EQ(cxx[2], concat({cxx_head,
                              {"-Ddmem=zanth_game_dmem", "-msse4.1", "-c", "/w/work-K/n_aspMain.cpp", "-o",
                               "/w/work-K/obj/n_aspMain.o"}}));

    // Objects come in the order of the jobs, C before C++, and the class enters the library's file
    // name unchanged, quote included.
    EXPECT_EQ(commands.link_job(),
              (Args{"/tc/clang++", "--flag-a", "--flag-b", "-shared", "-o", "/w/work-K/zanth1_game_K\"x.so",
                    "/w/work-K/obj/funcs_0.o", "/w/work-K/obj/funcs_10.o", "/w/work-K/obj/game_lib.o",
                    "/w/work-K/obj/game_rsp.o", "/w/work-K/obj/n_aspMain.o"}));
}

TEST(CompileCommands, NoTranslatedSourcesLinksTheGlueAlone) {
    // With no toolchain flags the compiler is followed directly by -shared; no empty argument may
    // appear between them.
    CompileCommands commands({"cc", "c++", {}, ""}, "/res", "/w", "K");
    EXPECT_TRUE(commands.c_jobs({}).empty());
    // Called only for its effect on link_job(), which lists these three objects; the returned jobs
    // aren't needed.
    commands.cxx_jobs();
    EXPECT_EQ(commands.link_job(), (Args{"c++", "-shared", "-o", "/w/zanth1_game_K.so", "/w/obj/game_lib.o",
                                         "/w/obj/game_rsp.o", "/w/obj/n_aspMain.o"}));
}

// A job that appends its index to a shared file, after an optional pause, and ends with the
// given status.
CompileJob job(const fs::path& trace, int index, int status = 0, const char* pause = "0") {
    // With `sh -c`, the first argument after the script becomes $0, here "job", so the pause is
    // $1, the index $2, the trace file $3 and the status $4. The line is written before the exit,
    // so a failing job leaves its trace too.
    return {"/bin/sh",
            "-c",
            "sleep \"$1\"; echo \"$2\" >> \"$3\"; exit \"$4\"",
            "job",
            pause,
            std::to_string(index),
            trace.string(),
            std::to_string(status)};
}

// Splits text into lines that end in a newline. A last line without one is dropped, so "0\n1"
// gives only "0"; empty lines are kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t begin = 0;
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        out.push_back(text.substr(begin, end - begin));
    }
    return out;
}

TEST(CompileJobs, OneThreadRunsTheJobsInOrderAndCountsThem) {
    TempFolder temp;
    // One worker makes the order of the trace certain; with more, the lines could come in any
    // order.
    EnvVar jobs_env("ZANTH_BUILD_JOBS", "1");
    BuildProgress progress;
    // A global pointer to a local object: it must be cleared again before `progress` goes out of
    // scope.
    active_progress = &progress;
    std::vector<CompileJob> jobs;
    for (int i = 0; i < 5; ++i) jobs.push_back(job(temp / "trace", i));
    // A marker text, to show that success leaves the caller's string alone.
    std::string error = "unchanged";
    EXPECT_TRUE(run_jobs(jobs, temp.path(), "cc", error));
    active_progress = nullptr;
    EXPECT_EQ(error, "unchanged");
    EXPECT_EQ(lines(zanth::test::read_file(temp / "trace")), (Args{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(progress.done.load(), 5);
    // Each job has its own log, named after the label and the job's index, so the fifth job writes
    // cc-4.log.
    EXPECT_TRUE(fs::exists(temp / "cc-4.log"));

    // An empty list is done at once.
    EXPECT_TRUE(run_jobs({}, temp.path(), "cc", error));
}

TEST(CompileJobs, FirstFailureIsKeptAndStopsLaterJobs) {
    TempFolder temp;
    EnvVar jobs_env("ZANTH_BUILD_JOBS", "2");
    // Job 1 fails at once while job 0 still runs; job 0 then fails too, but only job 1's
    // text is kept, and nothing after them starts.
    std::vector<CompileJob> jobs{job(temp / "trace", 0, 4, "2"), job(temp / "trace", 1, 3)};
    for (int i = 2; i < 6; ++i) jobs.push_back(job(temp / "trace", i));
    std::string error;
    EXPECT_FALSE(run_jobs(jobs, temp.path(), "cxx", error));
    // The job sends its only output to the trace file, so nothing follows the line break.
    EXPECT_EQ(error, "cxx job 1 failed (exit 3):\n");
    std::vector<std::string> ran = lines(zanth::test::read_file(temp / "trace"));
    // Job 1 normally writes first because job 0 sleeps; sorting leaves only the question of which
    // jobs ran.
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (Args{"0", "1"}));
}

TEST(CompileJobs, JobCountComesFromTheEnvironmentWithinACap) {
    const unsigned threads = zanth::platform::hardware_threads();
    {
        EnvVar jobs_env("ZANTH_BUILD_JOBS", "3");
        EXPECT_EQ(configured_build_jobs(), 3u);
    }
    // Zero, a negative number, a word and an empty value all fall back to one job per hardware
    // thread.
    for (const char* fallback : {"0", "-2", "many", ""}) {
        EnvVar jobs_env("ZANTH_BUILD_JOBS", fallback);
        EXPECT_EQ(configured_build_jobs(), threads) << fallback;
    }
    // A number that is valid but too large is cut to the cap, not replaced by the fallback.
    EnvVar jobs_env("ZANTH_BUILD_JOBS", "1000000");
    EXPECT_EQ(configured_build_jobs(), threads * max_build_jobs_per_thread);
}

} // namespace compile_commands_test
