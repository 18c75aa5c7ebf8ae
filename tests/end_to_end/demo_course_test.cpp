// The demo's course run by the real program and watched through the control console: the world-item
// pass draws the items beyond the game's far distance and the zones' hidden items, puts every item's
// flags and skip byte back, starts a course at each new item array, and writes its decisions to the
// digest file on request.
#include "demo_console.h"
#include "demo_course_record.h"
#include "demo_library.h"
#include "demo_run.h"
#include "printed_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace demo_course_test {

namespace fs = std::filesystem;
using demo_test::Console;
using demo_test::course_when;
using demo_test::demo_rom;
using demo_test::DemoRun;
using demo_test::number_after;

// `count` readings of the course record, each at least 7 frames after the one before, the first from
// frame `from` on.
std::vector<DemoCourse> readings(Console& console, unsigned from, unsigned count) {
    std::vector<DemoCourse> seen;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned frame = from + 7 * i;
        const std::optional<DemoCourse> course =
            course_when(console, [frame](const DemoCourse& c) { return c.frames >= frame; });
        if (!course) break;
        seen.push_back(*course);
    }
    EXPECT_EQ(seen.size(), count);
    return seen;
}

TEST_F(DemoRun, TheWorldItemPassDrawsTheFarAndZoneHiddenItemsAndPutsEveryItemBack) {
    const fs::path settings = temp_.path() / "settings";
    const fs::path digest = temp_.path() / "digest.txt";
    // The game library as the build made it; the console session starts the program on it.
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    Console console(ZANTH_PROGRAM,
                    {"--config", settings.string(), "--no-ui", "--control", "--no-keyboard", "--rom",
                     demo_rom.string()},
                    {{"ZANTH_DD_DIGEST", "1"}, {"ZANTH_UI", ""}});
    ASSERT_EQ(console.reply("ok ready"), "ok ready");

    // The second course draws the other item array.
    ASSERT_TRUE(demo_test::watch_course(console, 2));
    const std::optional<DemoCourse> second = demo_test::course_record(console);
    ASSERT_TRUE(second.has_value());
    const std::vector<DemoCourse> extended = readings(console, second->frames, 8);

    console.send("dd mode original");
    const std::string original_reply = console.reply("ok dd mode=");
    EXPECT_NE(original_reply.find("target=1.00"), std::string::npos) << original_reply;
    const std::optional<DemoCourse> now = demo_test::course_record(console);
    ASSERT_TRUE(now.has_value());
    const std::vector<DemoCourse> original = readings(console, now->frames + 3, 8);

    unsigned least_extended = ~0u, most_original = 0;
    for (const DemoCourse& c : extended) {
        EXPECT_GE(c.draw_calls, 2u) << "the far items' run, then the game's own";
        least_extended = std::min(least_extended, c.items_drawn);
    }
    for (const DemoCourse& c : original) {
        EXPECT_EQ(c.draw_calls, 1u) << "\"original\" leaves the draw to the game";
        most_original = std::max(most_original, c.items_drawn);
    }
    EXPECT_GT(least_extended, most_original);
    EXPECT_GT(most_original, 0u);

    console.send("dd");
    EXPECT_GE(number_after(console.reply("ok dd mode="), "course_starts="), 2u);
    console.send("dd digest " + digest.string());
    const std::string written = console.reply("ok dd digest");
    EXPECT_TRUE(written.starts_with("ok dd digest records=")) << written;

    const std::optional<DemoCourse> last = demo_test::course_record(console);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->flags_kept, 1u) << "every item's flags and skip byte came back after each draw";
    console.send("quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.err;

    // Records: "%zu %c gen=%llu pos=%llu view=%u %016llx %s".
    std::ifstream in(digest);
    std::set<char> kinds;
    bool course_switch = false;
    for (std::string line; std::getline(in, line);) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || blank + 1 >= line.size()) continue;
        const char kind = line[blank + 1];
        kinds.insert(kind);
        if (kind == 'C' && line.find(" gen=2 ") != std::string::npos && line.ends_with(" array frames=1"))
            course_switch = true;
    }
    for (const char kind : std::string("CdDZTBF")) EXPECT_EQ(kinds.count(kind), 1u) << kind;
    EXPECT_TRUE(course_switch) << "the second item array started the second course";
}

} // namespace demo_course_test
