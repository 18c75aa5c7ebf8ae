// The settings-folder lock between real processes, checked also with flock(1).
#include "firstrun/settings_lock.h"

#include "platform/process.h"
#include "temp_folder.h"

#include <chrono>
#include <thread>

namespace settings_lock_test {

namespace fs = std::filesystem;
using namespace zanth::firstrun;
using zanth::platform::ChildOutput;
using zanth::platform::ChildProcess;
using zanth::platform::run_process;
using zanth::platform::run_process_captured;

// Tests the settings-folder lock between real processes: children running ZANTH_LOCK_PROBE or
// flock hold or try the lock file in a fresh temporary folder, and their exit codes and printed
// text show who got it. A holder runs in the background with its output sent to a file. A test
// polls that file for the holder's message before trying a second lock, because otherwise the two
// would race. The last two tests also call lock_settings_folder inside the test process.
bool wait_for_text(const fs::path& file, const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // A file the child has not created yet reads as an empty string, so polling may start at
        // once.
        if (zanth::test::read_file(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(SettingsLock, SecondProcessExitsWithSixWhileTheFirstHoldsTheFolder) {
    zanth::test::TempFolder folder;
    fs::path lock_file = folder / lock_file_name;

    ChildProcess first;
    std::string error;
    ASSERT_TRUE(first.start({ZANTH_LOCK_PROBE, folder.path().string(), "hold"},
                            {ChildOutput::Kind::append_to_file, folder / "first.out"}, error))
        << error;
    ASSERT_TRUE(wait_for_text(folder / "first.out", "locked\n"));

    std::string output;
    // The probe exits with 6 while another process holds the lock; the same call gives 0 once the
    // lock is free.
    EXPECT_EQ(run_process_captured({ZANTH_LOCK_PROBE, folder.path().string(), "once"}, output), 6);
    EXPECT_EQ(output,
              "[zanth] Already running: Orlavel is already open (or is still preparing the game) with this "
              "settings folder:\n  " +
                  folder.path().string() +
                  "\n\nOnly one copy can use the same folder at a time. Switch to the other window, or "
                  "close it and start this one again.\n");
    // An outside program sees the lock held too.
    EXPECT_EQ(run_process({"flock", "--nonblock", lock_file.string(), "true"}, {}), 1);

    first.kill_group();
    // A death by signal is reported as 128 plus its number, here 137 for SIGKILL. The holder gets
    // no chance to unlock, so the checks below show that its death alone frees the folder.
    EXPECT_EQ(first.wait(), 128 + 9);

    // The lock ends with its process; the file stays, empty.
    EXPECT_EQ(run_process({"flock", "--nonblock", lock_file.string(), "true"}, {}), 0);
    EXPECT_EQ(run_process_captured({ZANTH_LOCK_PROBE, folder.path().string(), "once"}, output), 0);
    EXPECT_EQ(output, "locked\n");
    // file_size throws on a missing file, so the test has to stop here if the file is gone.
    ASSERT_TRUE(fs::exists(lock_file));
    EXPECT_EQ(fs::file_size(lock_file), 0u);
}

TEST(SettingsLock, HeldByAnOutsideProgram) {
    zanth::test::TempFolder folder;
    ChildProcess holder;
    std::string error;
    // flock takes the lock before it starts sh, so "held" in the output proves that the lock is
    // taken. The sleep keeps it held during the probe.
    ASSERT_TRUE(holder.start({"flock", (folder / lock_file_name).string(), "sh", "-c", "echo held; sleep 60"},
                             {ChildOutput::Kind::append_to_file, folder / "holder.out"}, error))
        << error;
    ASSERT_TRUE(wait_for_text(folder / "holder.out", "held\n"));
    std::string output;
    EXPECT_EQ(run_process_captured({ZANTH_LOCK_PROBE, folder.path().string(), "once"}, output), 6) << output;
}

TEST(SettingsLock, UnopenableLockFileIsAFailureWithItsReason) {
    zanth::test::TempFolder folder;
    const struct {
        fs::path lock;
        int errno_value;
    } cases[] = {
        {folder / "missing" / lock_file_name, ENOENT},
        {folder.path(), EISDIR}, // a folder standing where the lock file should be
    };
    // The first path lies in a folder that was never created; the second is an existing folder,
    // which Linux refuses to open for writing.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(lock_settings_folder(c.lock, error), lock_failed) << c.lock;
        EXPECT_EQ(error,
                  "cannot open " + c.lock.string() + " (Linux error " + std::to_string(c.errno_value) + ")");
    }

    std::string output;
    // Exit code 7 keeps a folder that cannot be used apart from 6, a folder already in use.
    EXPECT_EQ(run_process_captured({ZANTH_LOCK_PROBE, (folder / "missing").string(), "once"}, output), 7);
    EXPECT_EQ(output.rfind("[zanth] The settings folder cannot be written: cannot open ", 0), 0u) << output;
}

TEST(SettingsLock, SecondLockInOneProcessIsBusy) {
    zanth::test::TempFolder folder;
    std::string error;
    ASSERT_EQ(lock_settings_folder(folder / lock_file_name, error), lock_held) << error;
    // The first lock outlives the call that took it. A lock owned by the whole process, such as an
    // fcntl record lock, would be granted a second time here.
    EXPECT_EQ(lock_settings_folder(folder / lock_file_name, error), lock_busy);
}

} // namespace settings_lock_test
