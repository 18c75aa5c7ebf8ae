/*
 * Checks how the process-wide game registry treats a repeated id, an unknown id and an entry
 * without a display name.
 */
#include "runtime/game_registry.h"

#include <gtest/gtest.h>

namespace game_registry_test {

vexil::GameEntry entry(const std::string& id, const std::string& name) {
    vexil::GameEntry e;
    e.game_id = id;
    e.display_name = name;
    e.rom_hash = 0x1234;
    return e;
}

TEST(GameRegistry, SecondEntryWithOneIdKeepsTheFirst) {
    EXPECT_TRUE(vexil::register_game(entry("registry.test.01", "First")));
    // A repeated id still returns true, although the entry is dropped.
    EXPECT_TRUE(vexil::register_game(entry("registry.test.01", "Second")));
    EXPECT_TRUE(vexil::register_game(entry("registry.test.02", "Other")));
    const vexil::GameEntry* found = vexil::find_game("registry.test.01");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->display_name, "First");
    // The id must match in full; a beginning of it finds nothing.
    EXPECT_EQ(vexil::find_game("registry.test.0"), nullptr);
    int listed = 0;
    // Counts only this test's ids, as the registry is shared by the whole process. Three
    // registrations leave two entries.
    for (const vexil::GameEntry* e : vexil::registered_games())
        listed += e->game_id.starts_with("registry.test.");
    EXPECT_EQ(listed, 2);
}

TEST(GameRegistry, MissingDisplayNameEndsTheProcess) {
    // The child process runs this test afresh, so the exit cannot end the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(vexil::register_game(entry("registry.test.03", "")), testing::ExitedWithCode(1),
                "Game display name was not set\\.");
}

} // namespace game_registry_test
