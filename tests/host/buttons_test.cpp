/*
 * Checks how a '+'-joined list of button names turns into a bit mask and a stick position, with
 * each row of one table parsed afresh and its error output compared in full.
 */
#include "host/buttons.h"

#include <gtest/gtest.h>

namespace buttons_test {

TEST(Buttons, CombinationTable) {
    struct Row {
        const char* text;
        int bits;
        float x, y; // stick after parsing, starting from (0.25, -0.25)
        const char* err;
    };
    // Each button adds its bits: A is 0x8000 and B 0x4000, so "A++B" gives 0xC000. An unknown or
    // empty piece is reported and skipped, and the rest still parses.
    const Row rows[] = {
        {"A", 0x8000, 0.25f, -0.25f, ""},
        {"B+Z+START", 0x7000, 0.25f, -0.25f, ""},
        {"UP+DOWN+LEFT+RIGHT", 0x0F00, 0.25f, -0.25f, ""},
        {"L+R+CU+CD+CL+CR", 0x003F, 0.25f, -0.25f, ""},
        {"SUP", 0, 0.25f, 1.0f, ""},
        {"SDOWN+SLEFT", 0, -1.0f, -1.0f, ""},
        {"SLEFT+SRIGHT", 0, 1.0f, -0.25f, ""}, // a later piece wins on its axis
        {"A+", 0x8000, 0.25f, -0.25f, ""},     // a trailing '+' adds no piece
        {"", 0, 0.25f, -0.25f, ""},
        {"+A", 0x8000, 0.25f, -0.25f, "[zanth] unknown button \n"},
        {"A++B", 0xC000, 0.25f, -0.25f, "[zanth] unknown button \n"},
        {"a+X+A", 0x8000, 0.25f, -0.25f, "[zanth] unknown button a\n[zanth] unknown button X\n"},
        {"CUP", 0, 0.25f, -0.25f, "[zanth] unknown button CUP\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Off centre on both axes, so an axis reset to 0 by the parser would show.
        float x = 0.25f;
        float y = -0.25f;
        testing::internal::CaptureStderr();
        const int bits = zanth::parse_buttons(row.text, x, y);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.err);
        EXPECT_EQ(bits, row.bits);
        EXPECT_EQ(x, row.x);
        EXPECT_EQ(y, row.y);
    }
}

} // namespace buttons_test
