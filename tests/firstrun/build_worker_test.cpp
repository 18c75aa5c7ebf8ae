// The game-library build end to end over a fake installation: fake translators, a tiny glue,
// and the system compiler or a fake one. A successful build, its reuse and its rebuild, and
// the failure table: each failure gives its text and kind, keeps the previous library and
// manifest as they were and leaves no process behind.
#include "firstrun/active_progress.h"
#include "firstrun/build_run.h"
#include "firstrun/build_worker.h"
#include "firstrun/stage_timer.h"
#include "firstrun/toolchain.h"

#include "build_fixture.h"
#include "env_var.h"
#include "process_log.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

namespace build_worker_test {

namespace fs = std::filesystem;
using namespace zanth::firstrun;
using firstrun_test::FakeInstall;
using zanth::test::EnvVar;
using zanth::test::read_file;
using zanth::test::TempFolder;

// compare() cuts the range at the end of the text, so a text shorter than the prefix compares
// unequal instead of throwing.
bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Alive means a process that is neither gone nor a zombie waiting for its parent.
bool alive(int pid) {
    // The line reads like "812 (sleep) S 1 ...". The name may itself contain parentheses, so the
    // search is for the last ')'; here it is at index 10 and the state letter two further on, at
    // 12. A process that is gone has no such file, and the text comes back empty.
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return false;
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Holds one installation in a temporary folder along with the settings and progress that prepare()
// works on. temp_ is declared before install_ because the installation is built inside it;
// destruction runs the other way, so the installation is gone before its folder.
class BuildTest : public ::testing::Test {
protected:
    BuildTest() : install_(temp_.path()) {
        zanth::test::process_log_folder();
        params_.settings_folder = install_.settings();
    }

    // Works on a copy of options_, so a test's own flags stay as set while the progress pointer is
    // filled in here. Repeated calls in one test share progress_, and so does the canceller thread
    // of the failure test.
    bool prepare_now(std::string& message) {
        BuildOptions options = options_;
        options.progress = &progress_;
        return prepare(install_.edition(), install_.rom(), params_, options, install_.services(), message);
    }

    FailureKind kind() const { return static_cast<FailureKind>(progress_.failure_kind.load()); }

    TempFolder temp_;
    FakeInstall install_;
    Params params_;
    BuildOptions options_;
    BuildProgress progress_;
    // Two parallel jobs are part of the cancel test: it waits for four process ids, two from each
    // of two compilers. With one job it would sit out its 30 s deadline.
    EnvVar jobs_{"ZANTH_BUILD_JOBS", "2"};
    // Replaces the real free space, so results do not depend on the machine's disk. The amount is
    // well above the 100 MB the build asks for.
    EnvVar free_{"ZANTH_FAKE_FREE_MB", "4096"};
    EnvVar compiler_{"ZANTH_FAKE_NO_COMPILER", nullptr};
};

// Three starts over the same folder: the first builds, the second reuses, the third builds again
// after a change. The counters of translator runs and library loads tell these apart, since
// prepare() returns true for all three.
TEST_F(BuildTest, BuildsWritesTheManifestAndIsReusedUntilAResourceChanges) {
    if (!install_.use_system_compiler()) GTEST_SKIP() << "clang/clang++ not installed";
    std::string message;
    ASSERT_TRUE(prepare_now(message)) << message;
    EXPECT_EQ(progress_.stage.load(), stage_finished);
    EXPECT_EQ(kind(), FailureKind::none);
    EXPECT_EQ(active_progress, nullptr);
    // One run each of N64Vexil and RSPVexil.
    EXPECT_EQ(install_.translator_runs(), 2);
    EXPECT_EQ(install_.loads, 1);
    EXPECT_FALSE(fs::exists(install_.work())) << "the work folder goes after a success";
    ASSERT_EQ(stage_timings.size(), 7u);
    EXPECT_EQ(stage_timings.front().log_name, "find compiler");
    EXPECT_TRUE(starts_with(timings_line(), "[first-run] timings: \"find compiler\"="));

    // The manifest is the expected first line and the placed library's line.
    std::string line1, line2, error;
    // Taken before the resources change. The same line1 is used again at the end, where it must no
    // longer match the new manifest.
    ASSERT_TRUE(expected_inputs(install_.edition(), install_.resources(), line1, error)) << error;
    ASSERT_TRUE(library_line(install_.library(), line2));
    EXPECT_EQ(read_file(stamp_path(install_.library())), line1 + line2);
    EXPECT_TRUE(check_manifest(install_.library(), line1).empty());
    // The glue's audio data memory was renamed by the define and exported.
    zanth::platform::LibraryHandle handle = zanth::platform::load_library(install_.library(), error);
    ASSERT_NE(handle, nullptr) << error;
    EXPECT_NE(zanth::platform::find_symbol(handle, "zanth_game_dmem"), nullptr);

    // A second start reuses it without running any tool.
    ASSERT_TRUE(prepare_now(message)) << message;
    // Still 2, so no translator ran, while loads goes from 1 to 2: a reused library is loaded once
    // more before it is accepted.
    EXPECT_EQ(install_.translator_runs(), 2);
    EXPECT_EQ(install_.loads, 2);

    // A changed library source is a reason to build again.
    zanth::test::write_file(install_.resources() / "sdk" / "include" / "extra.h", "\n");
    ReuseRequest request{install_.settings(), install_.resources(), {}, false};
    // Asked before the next prepare(), which writes a manifest that matches the new inputs and so
    // removes the reason.
    EXPECT_EQ(reuse_reason(install_.edition(), request, install_.services()), reason_other_inputs);
    ASSERT_TRUE(prepare_now(message)) << message;
    EXPECT_EQ(install_.translator_runs(), 4);
    EXPECT_TRUE(check_manifest(install_.library(), line1).size() > 0)
        << "the old first line no longer matches";
}

// The job number runs on from C to C++: funcs_0.c and funcs_1.c take cc-0 and cc-1, and the first
// C++ source gets cxx-2.
TEST_F(BuildTest, KeepWorkLeavesLogsBlobAndObjects) {
    if (!install_.use_system_compiler()) GTEST_SKIP() << "clang/clang++ not installed";
    options_.keep_work = true;
    std::string message;
    ASSERT_TRUE(prepare_now(message)) << message;
    for (const char* kept :
         {"codeblob.bin", "zanth1.host.toml", "zanth1.host.syms.toml", "zanth1.aspMain.toml",
          "logs/n64vexil.log", "logs/rspvexil.log", "logs/cc-0.log", "logs/cc-1.log", "logs/cxx-2.log",
          "logs/link.log", "obj/funcs_1.o", "obj/n_aspMain.o"}) {
        EXPECT_TRUE(fs::exists(install_.work() / kept)) << kept;
    }
}

// One row of the failure table.
struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* name;
    const char* translator_mode;
    enum class Compiler { system, missing, no_space, hang } compiler;
    // Text rather than a number because it goes straight into ZANTH_FAKE_FREE_MB.
    const char* free_mb;
    FailureKind kind;
    // A function because the texts contain paths in a temporary folder that exists only once the
    // test runs. The table's lambdas capture nothing, which lets them convert to this plain
    // pointer.
    std::string (*expected)(const FakeInstall&); // the whole message, or its start when `prefix`
    bool prefix;
};

std::string game_folder_text(const FakeInstall& install) {
    return install.game_folder().string();
}

const FailureCase failure_cases[] = {
    {"translator_exits_non_zero", "fail", FailureCase::Compiler::system, "4096", FailureKind::build_failed,
     [](const FakeInstall& install) {
         // The 3 is the fake translator's exit code. The indented lines are its own output, and
         // the path it echoes shows that it was given the configuration's copy in the work folder,
         // not the recipe's file.
         return "N64Vexil failed (exit 3):\n    translating " +
                (install.work() / "zanth1.host.toml").string() + "\n    bad instruction at 80001234\n";
     },
     false},
    {"translator_leaves_no_output", "nooutput", FailureCase::Compiler::system, "4096",
     FailureKind::build_failed,
     [](const FakeInstall&) { return std::string("N64Vexil failed (exit 0):\n    translating "); }, true},
    {"broken_c_source", "broken", FailureCase::Compiler::system, "4096", FailureKind::build_failed,
     [](const FakeInstall&) { return std::string("cc job 1 failed (exit 1):\n"); }, true},
    {"too_little_room_before", "ok", FailureCase::Compiler::system, "99", FailureKind::disk_full,
     [](const FakeInstall& install) {
         // 99 MB is one below the limit and is refused before anything runs. The next row has
         // exactly 100 MB and gets as far as the compiler, so the two rows pin the limit from both
         // sides.
         return "Not enough free disk space: the game needs about 100 MB while it is being built, but only "
                "99 MB "
                "are free where the app keeps its files (" +
                game_folder_text(install) + "). Free some space and try again.";
     },
     false},
    {"disk_fills_during_the_build", "ok", FailureCase::Compiler::no_space, "100", FailureKind::disk_full,
     [](const FakeInstall& install) {
         // The compiler's "No space left on device" turns an ordinary failed job into disk_full.
         // The expected text stops before the job number because two jobs run at once and either
         // may be reported.
         return "The disk is full: only 100 MB are free where the game is built (" +
                game_folder_text(install) + "). Free some space and try again.\ncc job ";
     },
     true},
    {"missing_compiler", "ok", FailureCase::Compiler::missing, "4096", FailureKind::no_compiler,
     [](const FakeInstall&) { return std::string(missing_compiler_text); }, false},
    {"cancel_mid_compile", "ok", FailureCase::Compiler::hang, "4096", FailureKind::cancelled,
     [](const FakeInstall&) { return std::string("cancelled"); }, false},
};

// Joins the fixture with the table row, so that GetParam() works beside install_ and
// prepare_now().
class BuildFailureTest : public BuildTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BuildFailureTest, GivesItsTextAndKeepsThePreviousLibrary) {
    const FailureCase& row = GetParam();
    install_.set_translator_mode(row.translator_mode);
    const std::string pids = (temp_ / "compiler-pids").string();
    switch (row.compiler) {
    case FailureCase::Compiler::system:
        if (!install_.use_system_compiler()) GTEST_SKIP() << "clang/clang++ not installed";
        break;
    // Nothing to do: a new FakeInstall has no toolchain folder, so there is no compiler to find.
    case FailureCase::Compiler::missing:
        break;
    case FailureCase::Compiler::no_space:
        install_.use_fake_compiler(
            "echo 'fatal error: cannot write object: No space left on device' >&2\nexit 1\n");
        break;
    case FailureCase::Compiler::hang:
        // Each compiler starts a child of its own; both must be gone after the cancel.
        install_.use_fake_compiler("sleep 60 &\necho $$ >> '" + pids + "'\necho $! >> '" + pids +
                                   "'\nwait\n");
        break;
    }
    EnvVar free_mb("ZANTH_FAKE_FREE_MB", row.free_mb);

    // A working library from an earlier build, with its manifest.
    zanth::test::write_file(install_.library(), "previous library");
    zanth::test::write_file(stamp_path(install_.library()), "previous manifest\n");
    // Forces a build, so the files just written are not considered for reuse.
    options_.rebuild = true;

    std::thread canceller;
    if (row.compiler == FailureCase::Compiler::hang) {
        // prepare_now() blocks the test's own thread until the build ends, so the cancel has to
        // come from a second one.
        canceller = std::thread([&] {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Two compilers, each with its child, have written their ids.
            auto started = [&] {
                std::string ids = read_file(pids);
                // Each fake compiler writes its own id and its child's, one per line: 2 jobs times
                // 2 ids makes 4. Cancelling earlier could miss a compiler that had not started.
                return std::count(ids.begin(), ids.end(), '\n') >= 4;
            };
            while (!started() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Also reached when the deadline passes, so the build is cancelled in that case too.
            // Setting the bit atomically matters because the build reads the value from other code
            // while this thread writes it.
            progress_.cancel.fetch_or(1);
        });
    }
    std::string message;
    bool built = prepare_now(message);
    // Rows without a cancel never start the thread, and join() on it would throw. Where it did
    // start, it must be joined before its locals go away, since destroying a running std::thread
    // ends the program.
    if (canceller.joinable()) canceller.join();

    EXPECT_FALSE(built);
    EXPECT_EQ(kind(), row.kind);
    const std::string expected = row.expected(install_);
    if (row.prefix) {
        EXPECT_TRUE(starts_with(message, expected)) << message;
    } else {
        EXPECT_EQ(message, expected);
    }
    EXPECT_EQ(read_file(install_.library()), "previous library");
    EXPECT_EQ(read_file(stamp_path(install_.library())), "previous manifest\n");
    // No failed build in the table gets as far as loading its new library.
    EXPECT_EQ(install_.loads, 0);
    EXPECT_EQ(active_progress, nullptr);
    if (row.kind == FailureKind::cancelled) {
        EXPECT_FALSE(fs::exists(install_.work())) << "a cancel removes the work folder";
        // The stage stays where the cancel caught the build, with the compilers running, instead
        // of moving on to stage_finished.
        EXPECT_EQ(progress_.stage.load(), 4);
    }
    // The cancel kills each compiler's whole group; a killed process may take a moment to be torn down
    // on a busy machine, while one that was never killed lives on for its 60 s.
    std::istringstream started(read_file(pids));
    // Only the cancel row writes this file; for the others the stream is empty and the loop does
    // not run.
    for (int pid; started >> pid;) {
        // Shorter than the children's 60 s sleep, so a process that was missed is still alive at
        // the deadline and fails the check.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (alive(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(alive(pid)) << "process " << pid << " outlived the build";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BuildFailureTest, ::testing::ValuesIn(failure_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Three refusals in one installation, each taking more away from the recipe: a digest that
// differs, no digest, no recipe. The translator count at the end covers all three, and the
// compiler that does nothing keeps a missing toolchain from being the reason reported.
TEST_F(BuildTest, FailuresBeforeAnyToolRun) {
    install_.use_fake_compiler("exit 0\n");
    // A ROM whose code differs from the recipe's.
    install_.set_blob_digest("00000000deadbeef");
    std::string message;
    EXPECT_FALSE(prepare_now(message));
    EXPECT_TRUE(starts_with(message,
                            "this ROM's code is not the code this release was prepared for (t-test: code "
                            "blob "))
        << message;
    EXPECT_NE(message.find(", expected 00000000deadbeef). The ROM is probably a modified dump."),
              std::string::npos);
    EXPECT_EQ(kind(), FailureKind::build_failed);

    // No digest for the edition: the recipe's version list is named.
    install_.set_blob_digest("");
    EXPECT_FALSE(prepare_now(message));
    EXPECT_EQ(message, "this release has no recipe for Test Edition yet (it can build: t-test).");

    // No recipe for the class at all.
    fs::remove(install_.resources() / "classes" / "tst1" / "zanth1.host.toml");
    EXPECT_FALSE(prepare_now(message));
    EXPECT_EQ(message, "this app has no recipe for code class tst1 (resources/classes/tst1)");
    EXPECT_EQ(install_.translator_runs(), 0);
}

// The old manifest must be gone after the failure, unlike in the failure table: here the build got
// as far as replacing the library, and a manifest left behind would describe one that is not
// there.
TEST_F(BuildTest, LibraryThatCannotBePlacedLeavesNoManifest) {
    if (!install_.use_system_compiler()) GTEST_SKIP() << "clang/clang++ not installed";
    // A folder where the library should be: neither rename nor copy can replace it.
    fs::create_directories(install_.library() / "in-the-way");
    zanth::test::write_file(stamp_path(install_.library()), "previous manifest\n");
    std::string message;
    EXPECT_FALSE(prepare_now(message));
    EXPECT_TRUE(starts_with(message, "cannot place the library at " + install_.library().string() + ": "))
        << message;
    EXPECT_FALSE(fs::exists(stamp_path(install_.library())));
    EXPECT_TRUE(fs::exists(install_.library() / "in-the-way"));
}

// The real game-code translator over a one-function recipe: its output compiles and links
// with the library's commands and the shipped headers.
TEST_F(BuildTest, TranslatorOutputBuildsWithTheLibraryCommands) {
    const fs::path translator = fs::path(ZANTH_BINARY_DIR) / "bin" / "resources" / "tools" / "N64Vexil";
    if (!fs::exists(translator)) GTEST_SKIP() << "N64Vexil is not built";
    if (!install_.use_system_compiler()) GTEST_SKIP() << "clang/clang++ not installed";
    const fs::path tools = install_.resources() / "tools";
    // The fake script has to be removed first, because create_symlink throws when the name is
    // taken.
    fs::remove(tools / "N64Vexil");
    fs::create_symlink(translator, tools / "N64Vexil");
    // Adds the shipped headers beside the fixture's own tst_sdk.h, since the translated code and
    // the glue below include them as "vexil/...".
    fs::create_symlink(fs::path(ZANTH_SOURCE_DIR) / "resources" / "sdk" / "include" / "vexil",
                       install_.resources() / "sdk" / "include" / "vexil");
    // bootproc: addiu v0, zero, 42; jr ra; nop; nop.
    install_.patch_rom(0x100, {0x24, 0x02, 0x00, 0x2A, 0x03, 0xE0, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0});
    const fs::path recipe = install_.resources() / "classes" / "tst1";
    // Replaces the "mode=ok" text, which means something only to the fake script. The blob and
    // symbol names carry no folder because both files lie beside this one in the work folder.
    zanth::test::write_file(recipe / "zanth1.host.toml",
                            "[input]\ncode_blob = \"codeblob.bin\"\nsymbols = \"zanth1.host.syms.toml\"\n"
                            "entry = \"bootproc\"\n");
    // Section and function start at the same address and have the same size, so bootproc fills the
    // section completely and ROM 0x100 corresponds to 0x80000400.
    zanth::test::write_file(recipe / "zanth1.host.syms.toml",
                            "[[section]]\nname = \"main\"\nrom = 0x100\nvram = 0x80000400\nsize = 0x10\n\n"
                            "[[function]]\nname = \"bootproc\"\nvram = 0x80000400\nsize = 0x10\n");
    // The glue answers with the class only when the translated boot entry returns 42.
    zanth::test::write_file(install_.resources() / "sdk" / "game" / "game_lib.cpp",
                            "#include \"tst_glue.h\"\n#include \"vexil/generated_macros.h\"\n"
                            "extern \"C\" {\nconst vexil_host_table* vexil_host = nullptr;\n"
                            "extern const vexil_host_function_t vexil_boot_entry;\n}\n"
                            "extern \"C\" TST_GLUE_EXPORT const char* zanth_game_init(const void*) {\n"
                            "    static uint8_t memory[64];\n    vexil_context context{};\n"
                            "    vexil_boot_entry(memory, &context);\n"
                            "    return context.r2 == 42 ? ZANTH_CODE_CLASS : \"wrong\";\n}\n");
    // Needed for the checks at the end: a successful build otherwise removes the work folder with
    // its sources, objects and logs.
    options_.keep_work = true;
    std::string message;
    ASSERT_TRUE(prepare_now(message)) << message << read_file(install_.work() / "logs" / "cxx-0.log");
    // The fake translator never writes this file, so its presence shows that the real one ran.
    EXPECT_TRUE(fs::exists(install_.work() / "VexililedFuncs" / "funcs_sections.c"));
    EXPECT_TRUE(fs::exists(install_.work() / "obj" / "funcs_0.o"));
}

TEST(BuildRun, FoldersWhoseNamesAreNotUtf8) {
    TempFolder temp;
    zanth::test::process_log_folder();
    // The bytes 0xE9 before a space and 0xFF are not valid UTF-8, so a path converted through a
    // Unicode string would be changed or rejected. The space also tests the quoting in commands.
    // The installation sits in a subfolder with this name, which is why the test does not use
    // BuildTest.
    FakeInstall install(temp / "caf\xe9 \xff");
    if (!install.use_system_compiler()) GTEST_SKIP() << "clang/clang++ not installed";
    EnvVar free_mb("ZANTH_FAKE_FREE_MB", "4096");
    Params params;
    params.settings_folder = install.settings();
    std::string message;
    ASSERT_TRUE(prepare(install.edition(), install.rom(), params, {}, install.services(), message))
        << message;
    EXPECT_TRUE(fs::exists(stamp_path(install.library())));
}

TEST(BuildRun, FreeSpaceFromTheEnvironmentOrTheVolume) {
    TempFolder temp;
    {
        EnvVar fake("ZANTH_FAKE_FREE_MB", "  +12abc");
        // Leading spaces and a plus sign are accepted and reading stops at the first letter: 12
        // times 1048576 is 12582912 bytes.
        EXPECT_EQ(free_space(temp.path()), 12u * 1048576u);
    }
    {
        EnvVar fake("ZANTH_FAKE_FREE_MB", "none");
        // A value without digits counts as 0 and does not fall back to the real volume.
        EXPECT_EQ(free_space(temp.path()), 0u);
    }
    EnvVar fake("ZANTH_FAKE_FREE_MB", nullptr);
    // A missing folder is measured on its nearest existing parent's volume.
    uint64_t here = free_space(temp.path());
    EXPECT_GT(here, 0u);
    uint64_t missing = free_space(temp / "not" / "yet");
    // The values are unsigned, so the smaller is taken from the larger to avoid wrapping round. Up
    // to 1 GiB of difference is allowed because other programs may use the disk between the two
    // calls.
    EXPECT_LT(missing > here ? missing - here : here - missing, uint64_t{1} << 30);
}

} // namespace build_worker_test
