// The console's "dd" word: its replies, what each sub-command changes in the draw-distance settings and
// the governor, the item words on the kit's world, and the digest file.
#include "gfx/console_link.h"
#include "gfx/course_starts.h"
#include "gfx/dd_console.h"
#include "gfx/dd_governor.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/zones.h"
#include "runtime/draw_distance_hooks.h"
#include "tests/gfx/draw_distance_defaults.h"
#include "tests/gfx/kit/world_kit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dd_console_test {

namespace dd = zanth::drawdist;
using namespace world_kit;

// Filled by the reply callback that SetUp installs. dd_word clears it before each command, so what
// it holds afterwards belongs to that command alone.
std::vector<std::string> replies;
// edges_countdown returns a reference, so the counter needs an object that outlives the callback.
std::atomic<int> no_edges{0};
// Points at a GuestMemory local to the running test, hence a borrowed pointer. It sits at
// namespace scope because kit_rdram is handed over as a plain function, which cannot capture
// anything.
hook_kit::GuestMemory* kit_memory = nullptr;

std::uint8_t* kit_rdram() {
    return kit_memory != nullptr ? kit_memory->rdram() : nullptr;
}

class DdConsole : public zanth_test::DrawDistanceTest {
protected:
    // The base SetUp runs first, then the console link is replaced by stubs. Only reply does real
    // work here: it gathers the texts that dd_word checks. With a null memory source, words such
    // as "item 3" and "heap" answer "none" until a test supplies guest memory.
    void SetUp() override {
        DrawDistanceTest::SetUp();
        zanth::gfx::ConsoleLink link;
        link.take_shot_request = [](bool) { return std::string(); };
        link.reply_shot = [](const std::string&, std::uint64_t, int, int, double) {};
        link.complete_wait = [](std::uint64_t) {};
        link.reply = [](const std::string& text) { replies.push_back(text); };
        link.edges_countdown = []() -> std::atomic<int>& { return no_edges; };
        link.edges_folder = [] { return std::string(); };
        zanth::gfx::set_console_link(link);
        dd::set_memory_source(nullptr);
        replies.clear();
    }
    // A test's local GuestMemory is already destroyed when this runs, so the source and the
    // pointer are both dropped before the base class tears down.
    void TearDown() override {
        dd::set_memory_source(nullptr);
        kit_memory = nullptr;
        DrawDistanceTest::TearDown();
    }

    static void mode(const char* word) {
        testing::internal::CaptureStdout();
        dd::set_mode(word);
        testing::internal::GetCapturedStdout();
    }

    // The one reply to "dd" and `line`.
    static std::string dd_word(const std::string& line) {
        // Without this, replies from an earlier command would break the count of one below.
        replies.clear();
        std::istringstream args(line);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(dd::handle_command("dd", args));
        testing::internal::GetCapturedStdout();
        // A wrong count does not stop the test, which is why the return below still has to handle
        // an empty list.
        EXPECT_EQ(replies.size(), 1u) << line;
        return replies.empty() ? std::string() : replies.back();
    }

    // Uses up the pending settling count directly, without feeding measurements, so that the next
    // load acts on the factor instead of being dropped. The governor lock is held around
    // take_settle().
    static void settle() {
        std::lock_guard<std::mutex> lock(dd::governor_lock());
        while (dd::take_settle()) {
        }
    }
};

bool starts_with(const std::string& text, const std::string& head) {
    // Starting rfind at position 0 lets it match at index 0 or not at all, so the rest of the text
    // is never searched.
    return text.rfind(head, 0) == 0;
}

TEST_F(DdConsole, TheStatisticsAndTheErrorsOfOutOfRangeValues) {
    EXPECT_TRUE(starts_with(dd_word(""), "ok dd mode=full buffers=bigger target=64.00 in_use=64.00 "))
        << dd_word("");
    // The values lie just outside the accepted ranges, such as 0.5 and 65 for 1..64. "Full" shows
    // that mode names are case-sensitive, and "0x10" answering as item 16 shows that hexadecimal
    // is read.
    const struct {
        const char* line;
        const char* reply;
    } errors[] = {
        {"factor 0.5", "err dd factor 1..64"},
        {"factor 65", "err dd factor 1..64"},
        {"factor", "err dd factor 1..64"},
        {"testcap 0.5", "err dd testcap 1..100"},
        {"mode 8x", "err dd mode original|2x|4x|full"},
        {"mode Full", "err dd mode original|2x|4x|full"},
        {"stale 201", "err dd stale 0..200"},
        {"feed -1", "err dd feed 0..200"},
        {"digest", "err dd digest PATH"},
        {"dlprobe reset", "ok dd dlprobe none"},
        {"item 3", "ok dd item 3 none"},
        {"own 3", "ok dd own 3 none"},
        {"item 0x10", "ok dd item 16 none"},
        {"heap", "ok dd heap none"},
        {"frobnicate",
         "err dd [mode M | factor X | testcap PCT | showall 0|1|all|auto | item N | heap [reset] | dlbudget "
         "CAP "
         "REST PASS MARGIN | dlprobe [reset] | stale PCT | feed PCT | own N | digest PATH | reset]"},
    };
    for (const auto& e : errors) {
        EXPECT_EQ(dd_word(e.line), e.reply) << e.line;
        // The starting mode has target 64, so a rejected line that still took effect, such as
        // "factor 0.5", would show here.
        EXPECT_FLOAT_EQ(dd::target(), 64.0f) << e.line;
    }
    std::istringstream args("");
    EXPECT_FALSE(dd::handle_command("DD", args));
    EXPECT_FALSE(dd::handle_command("ddx", args));
}

TEST_F(DdConsole, ModeFactorTestcapAndShowall) {
    EXPECT_TRUE(starts_with(dd_word("mode far"), "ok dd mode=2x "));
    // A factor changes the target, the factor in use and the ceiling together, while the mode
    // keeps its name: still 2x, now with 8.
    EXPECT_TRUE(starts_with(dd_word("factor 8"), "ok dd mode=2x buffers=bigger target=8.00 in_use=8.00 "));
    EXPECT_FLOAT_EQ(dd::ceiling(), 8.0f);
    dd_word("testcap 50");
    // The word takes a percentage and the setting is a fraction: 50 becomes 0.5.
    EXPECT_FLOAT_EQ(dd::load_margin(), 0.5f);
    const struct {
        const char* value;
        int setting;
    } showall[] = {{"0", 0}, {"1", 1}, {"all", 2}, {"auto", -1}, {"yes", -1}, {"", -1}};
    for (const auto& s : showall) {
        // 5 is none of the expected results. Without it, "yes" would pass even if ignored, because
        // "auto" just before it already left -1.
        dd::set_show_all(5);
        dd_word(std::string("showall ") + s.value);
        EXPECT_EQ(dd::show_all_setting(), s.setting) << s.value;
    }
}

TEST_F(DdConsole, FeedAndStaleRunTheGovernorOnASyntheticLoad) {
    mode("4x");
    dd::set_applied_ratio(4.0f);
    // The mode change leaves settling measurements pending, and the fed load would be dropped as
    // one of them.
    settle();
    // 96 is a percentage: a load of 0.96 halves the factor from 4 to 2, and the ceiling follows.
    EXPECT_TRUE(starts_with(dd_word("feed 96"), "ok dd mode=4x buffers=bigger target=4.00 in_use=2.00 "));
    EXPECT_FLOAT_EQ(dd::ceiling(), 2.0f);

    mode("original");
    settle();
    const std::uint64_t generation = dd::generation();
    EXPECT_TRUE(starts_with(dd_word("feed 96"), "ok dd mode=original "));
    EXPECT_EQ(dd::generation(), generation) << "nothing to feed at the original distance";

    mode("4x");
    dd::set_factor_in_use(2.0f);
    const std::uint64_t stale = dd::governor_stats().stale_dropped.load();
    const std::uint64_t settling = dd::governor_stats().settle_dropped.load();
    dd_word("stale 50");
    EXPECT_FLOAT_EQ(dd::factor_in_use(), 4.0f);
    EXPECT_EQ(dd::governor_stats().stale_dropped.load(), stale + 1);
    EXPECT_EQ(dd::governor_stats().settle_dropped.load(), settling + 1);
    // The stale measurement does not use up a settling one, so of the three pending after a
    // settings change the single settling drop leaves 2.
    EXPECT_EQ(dd::settle_count(), 2);
}

TEST_F(DdConsole, ResetClearsTheGatheredStatisticsOnly) {
    // Gives the drop counters something to clear.
    dd_word("stale 50");
    dd::set_factor_in_use(3.0f);
    // The course count marks the generation of items and digest records, so the statistics reset
    // has to leave it alone.
    const std::uint64_t courses = dd::course_starts();
    const std::string reply = dd_word("reset");
    EXPECT_NE(reply.find(" in_use_min=64.00 "), std::string::npos) << reply;
    EXPECT_NE(reply.find(" stale_dropped=0 settle_dropped=0"), std::string::npos) << reply;
    EXPECT_NE(reply.find(" tasks=0 "), std::string::npos) << reply;
    EXPECT_EQ(dd::course_starts(), courses);
}

TEST_F(DdConsole, ItemWordsOnTheWorld) {
    hook_kit::GuestMemory memory;
    hook_kit::Symbols symbols;
    use_fake_world(symbols.table);
    // Zones remembered from an earlier world would not match the items made here. They are
    // forgotten again at the end, before this memory goes away.
    zanth::zones::forget();
    kit_memory = &memory;
    dd::set_memory_source(&kit_rdram);
    make_items(memory, {Item{0, 0, 0, 1, 1, 0x41}, Item{0, 0, 0, 1, 2}});
    // Read from the counter because earlier tests in the same process may have moved it.
    const std::string gen = " gen " + std::to_string(dd::course_starts());
    EXPECT_EQ(dd_word("item 0"), "ok dd item 0 flags 0x0041 zone 0x00 event 0 drawn 0 named 0" + gen);
    EXPECT_EQ(dd_word("own 1"), "ok dd own 1 flags 0x0000 zone 0x00 event 1 drawn 1 named 1" + gen);
    EXPECT_EQ(dd_word("item 2"), "ok dd item 2 none");
    // Text that is not a number reads as item 0. Its named count is 1 now and was 0 in the first
    // query, so the order of these lines matters.
    EXPECT_EQ(dd_word("item x"), "ok dd item 0 flags 0x0041 zone 0x00 event 0 drawn 0 named 1" + gen);
    EXPECT_TRUE(starts_with(dd_word("heap"), "ok dd heap ")) << dd_word("heap");
    zanth::zones::forget();
}

TEST_F(DdConsole, TheDigestFileHoldsTheRecords) {
    // The process id keeps test processes running side by side from sharing a file, and removing
    // it first makes the later exists() check prove that this command wrote it.
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) /
                                       ("dd_console_digest_" + std::to_string(getpid()) + ".txt");
    std::filesystem::remove(file);
    const std::string reply = dd_word("digest " + file.string());
    ASSERT_TRUE(starts_with(reply, "ok dd digest records=")) << reply;
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
}

// The digest's level is read once per process: a process that starts with it off.
TEST_F(DdConsole, NoDigestFileWhileTheDigestIsOff) {
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) /
                                       ("dd_console_digest_off_" + std::to_string(getpid()) + ".txt");
    std::filesystem::remove(file);
    // The threadsafe style runs the test binary again for the child, which then reads the level
    // afresh. A plain fork would inherit a level this process may already have read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("ZANTH_DD_DIGEST", "0", 1);
    // Checks made in the child do not reach the parent, so the outcome travels as the exit code: 0
    // when the reply is "off" and no file exists.
    EXPECT_EXIT(
        {
            const std::string off = dd_word("digest " + file.string());
            std::exit(off == "ok dd digest off" && !std::filesystem::exists(file) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The parent process carries on with other tests, so its environment gets the "items" level
    // back.
    setenv("ZANTH_DD_DIGEST", "items", 1);
}

} // namespace dd_console_test
