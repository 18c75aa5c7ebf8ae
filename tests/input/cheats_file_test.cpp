// The cheats' host state and "cheats.cfg": the reader's cases, what flags add for one run, the file the
// writer lays out, the messages, and a writer that cannot write or cannot replace the file.
#include "input/cheat_state.h"
#include "input/cheats.h"

#include "tests/host/program_runner.h"
#include "tests/support/captured_output.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace cheats_file_test {

namespace fs = std::filesystem;
using zanth::cheats::CheatState;
using zanth_test::read_whole;
using zanth_test::TempFolder;

// Built from the source folder the build passes in, so the expected file is found whatever the
// working directory is.
const fs::path data_folder = fs::path(ZANTH_SOURCE_DIR) / "tests" / "input" / "data";

// Binary mode keeps "\r\n", NUL and non-ASCII bytes exactly as the cases spell them. The stream is
// a temporary, so it is flushed and closed before the function returns and a following load sees
// the whole text.
void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

using Output = zanth::test::CapturedOutput;
using zanth::test::captured_output;

// Used to show that no temporary file is left beside the config. The iteration order is
// unspecified, so callers compare only with an empty list or a single name.
std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class CheatsFile : public testing::Test {
protected:
    fs::path file() const { return temp_.path() / "cheats.cfg"; }
    // load_config takes the folder, not the file. It also settles where later set_cheat calls
    // write, so tests that expect a written file call this first.
    Output load(CheatState& cheats) const {
        return captured_output([&] { cheats.load_config(temp_.path()); });
    }

    // GoogleTest builds a new fixture for each test, so no test sees another's cheats.cfg.
    TempFolder temp_;
};

TEST(CheatTable, ListsTheFourCheatsOfThisGameAndNamesTheFifth) {
    EXPECT_EQ(zanth::cheats::cheat_entry(0).key, "unlock_levels");
    EXPECT_EQ(zanth::cheats::cheat_entry(3).flag, "--skip-to-restart");
    EXPECT_EQ(zanth::cheats::cheat_entry(4).label, "Always Special");
    // Runs one step past both ends of the table. Index 4 has an entry with a label, yet counts as
    // unlisted and has no description, just like -1 and 5.
    for (int i = -1; i <= 5; ++i) {
        EXPECT_EQ(zanth::cheats::is_listed(i), i >= 0 && i < 4) << i;
        EXPECT_EQ(zanth::cheats::description(i).empty(), !zanth::cheats::is_listed(i)) << i;
    }
    EXPECT_EQ(zanth::cheats::description(2),
              "The game runs at half speed (the game's own cheat). Takes effect at once.");
}

// One file per case: which cheats it turns on (as the "on" list) and the "ignoring" lines it gives.
TEST_F(CheatsFile, ReadsKeysExactlyAndValuesAsAtoiDoes) {
    struct Case {
        std::string text;
        std::string on;
        // Expected in file order, without the line ending: "turbo = 1\r\n" is reported as "turbo =
        // 1".
        std::vector<std::string> ignored;
    };
    // A key must start the line, and blanks before "=" are dropped. A cheat is on when its number
    // is not zero, so -3 and 007 count while "yes" reads as 0. A later 0 does not take back an
    // earlier 1. Lines without "=", comments and cfg_rev pass silently; an unknown or empty key is
    // reported. The NUL case passes its length, 17, to keep the bytes after the NUL. The literal
    // holding \xe9 is split because the hex escape would otherwise swallow the "b" after it.
    const Case cases[] = {
        {"unlock_levels = 1\n", "unlock_levels", {}},
        {"unlock_levels=1\n", "unlock_levels", {}},
        {"unlock_levels = 1 # c\n", "unlock_levels", {}},
        // Whatever the bytes after the number: another editor's code page, a NUL.
        {"unlock_levels = 1 # d\xe9"
         "bloqu\xe9\n",
         "unlock_levels",
         {}},
        {std::string("slow_motion = 1\0\n", 17), "slow_motion", {}},
        {"unlock_levels = -3\n", "unlock_levels", {}},
        {"unlock_levels = 007", "unlock_levels", {}},
        {"unlock_levels \t= 1\n", "unlock_levels", {}},
        {"unlock_levels = 0\n", "", {}},
        {"unlock_levels = yes\n", "", {}},
        {"unlock_levels =\n", "", {}},
        {"unlock_levels = 000\n", "", {}},
        {" unlock_levels = 1\n", "", {" unlock_levels = 1"}},
        {"Unlock_levels = 1\n", "", {"Unlock_levels = 1"}},
        {"= 1\n", "", {"= 1"}},
        {"unlock_levels 1\n# slow_motion = 1\n\n", "", {}},
        {"cfg_rev = 1\ncfg_rev = 99\ncfg_rev=x\n", "", {}},
        {"unlock_levels = 1\nunlock_levels = 0\n", "unlock_levels", {}},
        {"cfg_rev = 1\r\nslow_motion = 1\r\nturbo = 1\r\nunlock_levels = 0\r\n",
         "slow_motion",
         {"turbo = 1"}},
        {"skip_to_restart = 1\nperfect_balance=2\nslow_motion = 1\nunlock_levels = 1\n",
         "unlock_levels, perfect_balance, slow_motion, skip_to_restart",
         {}},
        // The fifth cheat is read without a word and does nothing this game shows.
        {"always_special = 1\n", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write(file(), c.text);
        // A new state per case, so cheats turned on by one text cannot show up in the next.
        CheatState cheats;
        const Output output = load(cheats);
        // The list follows the cheat table's order, not the file's, as the case naming four cheats
        // in reverse shows.
        EXPECT_EQ(cheats.on_list(), c.on);
        std::string expected_err;
        for (const std::string& line : c.ignored)
            expected_err += "[zanth] " + file().string() + ": ignoring " + line + "\n";
        EXPECT_EQ(output.err, expected_err);
        // The summary is printed only when a listed cheat is on, so always_special alone prints
        // nothing.
        EXPECT_EQ(output.out, c.on.empty() ? ""
                                           : "[zanth] cheats on: " + c.on +
                                                 " (test aids; not stored in the Controller Pak save)\n");
    }
}

TEST_F(CheatsFile, AMissingOrUnreadableFileReadsAsEmptyAndIsNotWritten) {
    CheatState missing;
    EXPECT_EQ(load(missing).err, "");
    EXPECT_EQ(missing.on_list(), "");
    // Loading must not create the file; only a change writes it.
    EXPECT_FALSE(fs::exists(file()));

    // A file that cannot be read is named, and turns no cheat on.
    fs::create_directory(file());
    CheatState directory;
    EXPECT_EQ(load(directory).err,
              "[zanth] " + file().string() +
                  ": cannot be read (it is a folder); using no cheats from it and leaving the "
                  "file as it is\n");
    EXPECT_EQ(directory.on_list(), "");
    // The folder has to go before a regular file can take its name.
    fs::remove(file());
    // The first line is 18 bytes and the padding 1048576, so the file is 1048594 bytes, just over
    // the limit. It opens with a valid cheat, so the empty list below shows that an oversized file
    // is refused whole, not read up to the limit.
    const std::string large = "unlock_levels = 1\n" + std::string(1 << 20, '#');
    write(file(), large);
    CheatState too_large;
    EXPECT_EQ(load(too_large).err,
              "[zanth] " + file().string() +
                  ": cannot be read (it holds more than 1048576 bytes); using no cheats from it "
                  "and leaving the file as it is\n");
    EXPECT_EQ(too_large.on_list(), "");
    EXPECT_EQ(read_whole(file()), large);
}

TEST_F(CheatsFile, AChangeWritesTheWholeFileAndLogsTheCheatsNowOn) {
    write(file(), "unlock_levels = 1\nalways_special = 1\n");
    CheatState cheats;
    load(cheats);
    // Cheat 1 is perfect_balance. The file's unlock_levels stays on beside it, so the log's "now
    // on" list names both.
    const Output on = captured_output([&] { cheats.set_cheat(1, true); });
    EXPECT_EQ(on.out, "[zanth] cheats: perfect_balance on (now on: unlock_levels, perfect_balance)\n");
    EXPECT_EQ(on.err, "");
    // Typed from the file's description, not produced by the writer; the fifth cheat's line is gone.
    EXPECT_EQ(read_whole(file()), read_whole(data_folder / "cheats_written.cfg"));
    // The writer goes through a temporary file in the same folder; a single entry shows that it is
    // gone after a successful write.
    EXPECT_EQ(folder_entries(temp_.path()), std::vector<std::string>{"cheats.cfg"});

    // Turned off first, so that the next change leaves no cheat on and its log has to say "none".
    cheats.set_cheat(1, false);
    const Output off = captured_output([&] { cheats.set_cheat(0, false); });
    EXPECT_EQ(off.out, "[zanth] cheats: unlock_levels off (now on: none)\n");
    // Cheats that are off are written as 0, not left out.
    EXPECT_NE(read_whole(file()).find("cfg_rev = 1\nunlock_levels = 0\nperfect_balance = 0\n"),
              std::string::npos);
    // Read back by a fresh state as written.
    CheatState again;
    load(again);
    EXPECT_EQ(again.on_list(), "");
}

TEST_F(CheatsFile, FlagsHoldForTheRunOnlyAndAnUnchangedOrUnlistedCheatDoesNothing) {
    CheatState cheats;
    // parse_flag also accepts --always-special, since the name is known. The refusal comes later,
    // from load_config, as a message on stderr.
    for (const char* flag : {"--slow-motion", "--always-special"}) EXPECT_TRUE(cheats.parse_flag(flag));
    for (const char* word : {"--slow", "slow_motion", "--Slow-Motion", ""})
        EXPECT_FALSE(cheats.parse_flag(word));
    // The flags were parsed before the load, so its summary already counts them although no file
    // exists.
    const Output loaded = load(cheats);
    EXPECT_EQ(loaded.err, "[zanth] --always-special: ZANTH1 has no such cheat; ignored\n");
    EXPECT_EQ(loaded.out,
              "[zanth] cheats on: slow_motion (test aids; not stored in the Controller Pak save)\n");
    EXPECT_TRUE(cheats.is_on(2));
    EXPECT_FALSE(cheats.is_on(4));

    // Three calls that change nothing: cheat 2 is already on through its flag, cheat 4 is
    // unlisted, and cheat 3 is already off. They must neither log nor write.
    const Output unchanged = captured_output([&] {
        cheats.set_cheat(2, true);
        cheats.set_cheat(4, true);
        cheats.set_cheat(3, false);
    });
    EXPECT_EQ(unchanged.out, "");
    EXPECT_EQ(unchanged.err, "");
    EXPECT_FALSE(fs::exists(file())) << "the flag alone writes nothing";
    EXPECT_FALSE(cheats.is_on(4));

    // Another change writes the file: the flag's cheat is not in it.
    captured_output([&] { cheats.set_cheat(3, true); });
    EXPECT_NE(read_whole(file()).find("\nslow_motion = 0\nskip_to_restart = 1\n"), std::string::npos)
        << read_whole(file());
    // The running state joins both sources, so slow_motion is still on although the file now says
    // 0.
    EXPECT_EQ(cheats.on_list(), "slow_motion, skip_to_restart");
}

TEST_F(CheatsFile, WithoutAFileReadChangesHoldInMemoryAndWriteNothing) {
    CheatState cheats;
    // No load_config came before this, so the state has been given no folder. The change still
    // takes effect in memory.
    captured_output([&] { cheats.set_cheat(0, true); });
    EXPECT_TRUE(cheats.is_on(0));
    EXPECT_TRUE(folder_entries(temp_.path()).empty());
}

TEST_F(CheatsFile, AFolderStandingAtTheFileKeepsTheChangeForTheRunAndLeavesNoTemporaryFile) {
    fs::create_directory(file());
    CheatState cheats;
    load(cheats);
    const Output output = captured_output([&] { cheats.set_cheat(2, true); });
    // The text between the brackets is the system's own reason and differs between platforms, so
    // only the start and the end are compared.
    EXPECT_TRUE(output.err.starts_with("[zanth] cheats: can't replace " + file().string() + " ("))
        << output.err;
    EXPECT_TRUE(output.err.ends_with("); the change holds for this run only\n")) << output.err;
    // The change is logged as usual even though the write failed, because the cheat really is on
    // for this run.
    EXPECT_EQ(output.out, "[zanth] cheats: slow_motion on (now on: slow_motion)\n");
    EXPECT_TRUE(cheats.is_on(2));
    // The only entry is the folder itself: the temporary file was removed after the failed
    // replacement.
    EXPECT_EQ(folder_entries(temp_.path()), std::vector<std::string>{"cheats.cfg"});
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(CheatsFile, AWriteThatCannotStartNamesItsTemporaryFile) {
    // A subfolder, so that it can be deleted while the fixture's own folder stays.
    const fs::path folder = temp_.path() / "settings";
    fs::create_directory(folder);
    write(folder / "cheats.cfg", "perfect_balance = 1\n");
    CheatState cheats;
    captured_output([&] { cheats.load_config(folder); });
    // The state keeps the path it loaded from. With the folder gone, the temporary file cannot be
    // created, so the write fails at its first step, not at the replacement.
    fs::remove_all(folder);
    const Output output = captured_output([&] {
        cheats.set_cheat(0, true);
        cheats.set_cheat(0, false);
    });
    // Escapes the characters that are special in a pattern so the path matches literally. In the
    // replacement "$&" stands for the matched character and the backslash is plain text, so "a.b"
    // becomes "a\.b".
    const std::string name =
        std::regex_replace(folder.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    // Group 1 is the full temporary path and group 2 the last number in its name, which rises by
    // one with each write.
    const std::regex line("\\[zanth\\] cheats: can't write (" + name +
                          "/cheats\\.cfg\\.tmp\\.[0-9]+\\.([0-9]+)); " + name +
                          "/cheats\\.cfg not updated\n");
    std::smatch first, second;
    // A match holds iterators into the string it searched, so the text needs a named variable that
    // outlives both matches; the same goes for the remainder below.
    const std::string err = output.err;
    ASSERT_TRUE(std::regex_search(err, first, line)) << err;
    // Searching only what follows the first message makes the second search find the second one.
    const std::string rest = first.suffix().str();
    ASSERT_TRUE(std::regex_search(rest, second, line)) << err;
    EXPECT_NE(first[1].str(), second[1].str()) << "every write gets a name of its own";
    EXPECT_EQ(std::stoull(second[2].str()), std::stoull(first[2].str()) + 1);
    // perfect_balance came from the file before it was deleted. unlock_levels went on and off
    // again, so the failed writes leave the state as the calls set it.
    EXPECT_EQ(cheats.on_list(), "perfect_balance");
    EXPECT_FALSE(fs::exists(folder));
}

TEST(CheatsCrashText, NamesTheListedCheatsOnAsOneLineOrNothing) {
    CheatState cheats;
    // With no cheat on, the result is an empty string, not a null pointer; EXPECT_STREQ would tell
    // the two apart.
    EXPECT_STREQ(cheats.crash_summary(), "");
    // Turned on in the order 2, 0, while the text lists them in table order.
    captured_output([&] {
        cheats.set_cheat(2, true);
        cheats.set_cheat(0, true);
    });
    EXPECT_STREQ(cheats.crash_summary(),
                 "cheats on (test aids, not in the save): unlock_levels, slow_motion\n");
    captured_output([&] {
        cheats.set_cheat(0, false);
        cheats.set_cheat(2, false);
    });
    // The text follows each change, so turning the last cheat off empties it again.
    EXPECT_STREQ(cheats.crash_summary(), "");
}

// Changes from the menu's and the console's threads while game threads read: each change's file
// write is whole, and the file ends up holding the stored mask.
TEST_F(CheatsFile, ChangesFromTwoThreadsLeaveTheFileOfTheLastOne) {
    CheatState cheats;
    // Must come before the threads start, so that their changes have a file to go to.
    load(cheats);
    // GoogleTest allows one stdout capture at a time for the whole process, so a single capture
    // spans the three threads.
    testing::internal::CaptureStdout();
    std::thread menu([&] {
        // n % 2 picks the cheat and n % 4 < 2 the state: on at n = 0 and 1, off at 2 and 3. So
        // each call is a real change and causes a write; the last ones, n = 38 and 39, turn both
        // cheats off.
        for (int n = 0; n < 40; ++n) cheats.set_cheat(n % 2, n % 4 < 2);
    });
    std::thread console([&] {
        // Uses cheats 2 and 3, apart from the other thread's 0 and 1, so the final state does not
        // depend on how the two interleave.
        for (int n = 0; n < 40; ++n) cheats.set_cheat(2 + n % 2, n % 4 < 2);
    });
    std::thread reader([&] {
        // The value is dropped; the loop is there to read the state while it changes.
        for (int n = 0; n < 200; ++n) (void)cheats.on_list();
    });
    // The three joins come before the capture ends, so no thread still prints, and before the
    // comparison, so the last write is finished.
    menu.join();
    console.join();
    reader.join();
    testing::internal::GetCapturedStdout();
    CheatState again;
    load(again);
    EXPECT_EQ(again.on_list(), cheats.on_list());
    EXPECT_EQ(folder_entries(temp_.path()), std::vector<std::string>{"cheats.cfg"});
}

} // namespace cheats_file_test
