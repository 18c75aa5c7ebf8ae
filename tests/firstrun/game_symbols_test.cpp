/*
 * Checks the table of game symbol names and the two value tables, us11 and us10, that are read
 * through it. A name leads to a byte offset, and the offset to a 32-bit word in the table of the
 * chosen class. The tests pin the order of the names, sample values and the choice of table.
 */
#include "gamedata/game_symbols.h"

#include <gtest/gtest.h>

#include <set>

namespace game_symbols_test {

TEST(GameSymbols, NamesInWordOrderAtFourBytesEach) {
    std::set<std::string_view> names;
    for (size_t i = 0; i < 69; ++i) {
        // Entry 13, GameEntry, must sit at byte 52. A name out of step with its word would make
        // lookups return a neighbour's value.
        EXPECT_EQ(zanth::game_symbol_names[i].offset, 4 * i) << zanth::game_symbol_names[i].name;
        // insert reports false for a name already seen, so duplicates fail here.
        EXPECT_TRUE(names.insert(zanth::game_symbol_names[i].name).second);
    }
    EXPECT_EQ(zanth::game_symbol_names[0].name, "Boot_Entry");
    EXPECT_EQ(zanth::game_symbol_names[13].name, "GameEntry");
    EXPECT_EQ(zanth::game_symbol_names[29].name, "gMsgLine0");
    EXPECT_EQ(zanth::game_symbol_names[60].name, "View_Frustum");
    EXPECT_EQ(zanth::game_symbol_names[68].name, "Quorin_MagicTime");
}

TEST(GameSymbols, LookUpByExactName) {
    struct Case {
        const char* name;
        uint32_t us11, us10;
    };
    const Case cases[] = {
        {"Boot_Entry", 0x80000400, 0x80000400}, {"zanth_osAiGetStatus", 0x80010A40, 0x8000FC60},
        {"GameEntry", 0x800C0480, 0x800A2280},  {"Trig_SkipCommand", 0x8005FE98, 0x8005F678},
        {"gMsgLine0", 0x800D35C4, 0x800D2994},  {"gMusChannels", 0x800FC2F8, 0x800F9AA8},
        {"View_Frustum", 0x160, 0x160},         {"Course_Stride", 0x78, 0x78},
        {"Quorin_MagicTime", 0x34C, 0x34C},
    };
    for (const Case& c : cases) {
        uint32_t value = 0;
        ASSERT_TRUE(zanth::find_game_symbol(zanth::game_symbols_us11, c.name, value)) << c.name;
        EXPECT_EQ(value, c.us11) << c.name;
        ASSERT_TRUE(zanth::find_game_symbol(zanth::game_symbols_us10, c.name, value)) << c.name;
        EXPECT_EQ(value, c.us10) << c.name;
    }
    // The 7 shows that a failed lookup leaves the output alone. Letter case and a trailing space
    // both count.
    uint32_t value = 7;
    EXPECT_FALSE(zanth::find_game_symbol(zanth::game_symbols_us11, "gameentry", value));
    EXPECT_FALSE(zanth::find_game_symbol(zanth::game_symbols_us11, "GameEntry ", value));
    EXPECT_EQ(value, 7u);
    // The named field and the lookup by name must give the same word.
    EXPECT_EQ(zanth::game_symbols_us11.GameEntry, 0x800C0480u);
}

TEST(GameSymbols, OneTablePerKnownClass) {
    EXPECT_EQ(zanth::game_symbols_for_class("us11"), &zanth::game_symbols_us11);
    EXPECT_EQ(zanth::game_symbols_for_class("us10"), &zanth::game_symbols_us10);
    // "us1" is only the beginning of a known class, and that is not enough.
    EXPECT_EQ(zanth::game_symbols_for_class("us1"), nullptr);
    EXPECT_EQ(zanth::game_symbols_for_class(""), nullptr);
}

} // namespace game_symbols_test
