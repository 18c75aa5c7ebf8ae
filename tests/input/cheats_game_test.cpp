// What the cheats write into the game, on the kit's guest memory read back through the runtime's own
// accessors: the game's cheat flags at every controller read, and the course-select hook (entry 93).
#include "input/cheat_state.h"
#include "input/cheats.h"

#include "runtime/host_table.h"
#include "tests/gfx/kit/hook_kit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace cheats_game_test {

using zanth::GameSymbols;
using zanth::cheats::CheatState;

constexpr std::uint32_t balance_flag = 0x8020'0000;
constexpr std::uint32_t slow_flag = 0x8020'0004;
constexpr std::uint32_t restart_flag = 0x8020'0008;
constexpr std::uint32_t cursor_word = 0x8020'0010;
constexpr std::uint32_t course_table = 0x8030'0000;
constexpr std::uint32_t course_stride = 0x78;
constexpr std::uint32_t course_locked = 0x10;
constexpr std::uint32_t locked = 1;

GameSymbols game_symbols() {
    GameSymbols symbols{};
    symbols.gCheatPerfectBalance = balance_flag;
    symbols.gCheatSlowMotion = slow_flag;
    symbols.gCheatSkipToRestart = restart_flag;
    symbols.gCourseCursor = cursor_word;
    symbols.gCourseTable = course_table;
    symbols.Course_Stride = course_stride;
    symbols.Course_Locked = course_locked;
    return symbols;
}

std::uint32_t lock_word(int course) {
    return course_table + static_cast<std::uint32_t>(course) * course_stride + course_locked;
}

class CheatsGame : public testing::Test {
protected:
    void turn(int cheat, bool on) {
        testing::internal::CaptureStdout();
        cheats_.set_cheat(cheat, on);
        testing::internal::GetCapturedStdout();
    }
    void lock_all_courses() {
        for (int course = 0; course < 10; ++course) memory_.set_word(lock_word(course), locked);
    }
    std::vector<std::uint8_t> snapshot() const {
        return {memory_.rdram(), memory_.rdram() + hook_kit::GuestMemory::size};
    }
    bool unchanged_since(const std::vector<std::uint8_t>& before) const {
        return std::memcmp(before.data(), memory_.rdram(), before.size()) == 0;
    }

    hook_kit::GuestMemory memory_;
    GameSymbols symbols_ = game_symbols();
    CheatState cheats_;
};

// One flag through a run: what the game's word holds after each controller read.
TEST_F(CheatsGame, AFlagIsHeldAtOneWhileOnAndTakenBackOnceWhenOff) {
    enum class Step { game_sets_1, game_sets_0, cheat_on, cheat_off };
    struct Case {
        Step step;
        std::uint32_t after_read;
    };
    const Case cases[] = {
        {Step::game_sets_1, 1}, // never on: the game's own 1 stays
        {Step::game_sets_0, 0}, {Step::cheat_on, 1},  {Step::game_sets_0, 1}, // held while on
        {Step::cheat_off, 0},                                                 // taken back once
        {Step::game_sets_1, 1},                                               // and then left alone
        {Step::game_sets_1, 1}, {Step::cheat_on, 1},  {Step::cheat_off, 0},
    };
    for (const Case& c : cases) {
        switch (c.step) {
        case Step::game_sets_1:
            memory_.set_word(balance_flag, 1);
            break;
        case Step::game_sets_0:
            memory_.set_word(balance_flag, 0);
            break;
        case Step::cheat_on:
            turn(1, true);
            break;
        case Step::cheat_off:
            turn(1, false);
            break;
        }
        cheats_.apply_frame(memory_.rdram(), &symbols_);
        EXPECT_EQ(memory_.word(balance_flag), c.after_read) << static_cast<int>(c.step);
    }
}

TEST_F(CheatsGame, EachCheatWritesItsOwnFlagOnly) {
    const std::uint32_t flags[] = {balance_flag, slow_flag, restart_flag};
    for (int cheat = 0; cheat < 4; ++cheat) {
        turn(cheat, true);
        cheats_.apply_frame(memory_.rdram(), &symbols_);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(memory_.word(flags[k]), k + 1 == cheat ? 1u : 0u) << cheat;
        turn(cheat, false);
        cheats_.apply_frame(memory_.rdram(), &symbols_);
    }
}

TEST_F(CheatsGame, NothingIsWrittenBeforeTheGameBootsOrWhereTheGameHasNoFlag) {
    for (int cheat = 1; cheat < 4; ++cheat) turn(cheat, true);
    const std::vector<std::uint8_t> before = snapshot();
    cheats_.apply_frame(nullptr, &symbols_);
    cheats_.apply_frame(memory_.rdram(), nullptr);
    for (std::uint32_t bad : {0u, 0x8020'0002u, 0x8080'0000u, 0x807F'FFFEu, 0x7FFF'FFFCu, 0xFFFF'FFFCu}) {
        GameSymbols symbols{};
        symbols.gCheatPerfectBalance = symbols.gCheatSlowMotion = symbols.gCheatSkipToRestart = bad;
        cheats_.apply_frame(memory_.rdram(), &symbols);
    }
    EXPECT_TRUE(unchanged_since(before));
    // The last word of the console's memory is a place like any other.
    symbols_.gCheatSlowMotion = 0x807F'FFFC;
    cheats_.apply_frame(memory_.rdram(), &symbols_);
    EXPECT_EQ(memory_.word(0x807F'FFFC), 1u);
}

TEST_F(CheatsGame, TheHookOpensTheCourseUnderTheCursorForCourses0To8) {
    struct Case {
        std::int32_t cursor;
        bool cheat;
        std::int32_t answer;
    };
    const Case cases[] = {
        {0, true, 1}, {4, true, 1}, {8, true, 1}, {9, true, 0}, {10, true, 0}, {-1, true, 0},
        {INT32_MIN, true, 0}, {0, false, 0}, {3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << (c.cheat ? " on" : " off"));
        turn(0, c.cheat);
        lock_all_courses();
        memory_.set_word(cursor_word, static_cast<std::uint32_t>(c.cursor));
        const std::vector<std::uint8_t> before = snapshot();
        EXPECT_EQ(cheats_.unlock_course(memory_.rdram(), &symbols_), c.answer);
        if (c.answer == 1) {
            EXPECT_EQ(memory_.word(lock_word(c.cursor)), 0u);
            memory_.set_word(lock_word(c.cursor), locked);
        }
        EXPECT_TRUE(unchanged_since(before)) << "nothing else is written";
    }
}

// The hook's gate reads the course the game asks about from a0, as an unsigned 32-bit value.
TEST_F(CheatsGame, TheGateOpensCoursesBelow10WhileUnlockLevelsIsOn) {
    struct Case {
        std::uint64_t a0;
        bool cheat;
        bool open;
    };
    const Case cases[] = {
        {0, true, true},
        {9, true, true},
        {10, true, false},
        {0xFFFF'FFFF'FFFF'FFFF, true, false}, // 0xFFFFFFFF as the register holds it, sign-extended
        {9, false, false},
        {0, false, false},
    };
    for (const Case& c : cases) {
        turn(0, c.cheat);
        vexil_context ctx{};
        ctx.r4 = c.a0;
        EXPECT_EQ(cheats_.course_open(ctx), c.open) << std::hex << c.a0 << (c.cheat ? " on" : " off");
    }
}

// Addresses are formed in 64 bits: a stride or table that wraps around 32 bits, or one that leaves the
// console's memory or its word alignment, writes nothing, and the game's own routine runs.
TEST_F(CheatsGame, TheHookWritesNothingForMissingSymbolsOrRecordsOutsideMemory) {
    turn(0, true);
    memory_.set_word(cursor_word, 1);
    struct Case {
        const char* what;
        std::uint32_t GameSymbols::*symbol;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"no cursor", &GameSymbols::gCourseCursor, 0},
        {"cursor unaligned", &GameSymbols::gCourseCursor, cursor_word + 2},
        {"cursor outside", &GameSymbols::gCourseCursor, 0x8080'0000},
        {"no table", &GameSymbols::gCourseTable, 0},
        {"no stride", &GameSymbols::Course_Stride, 0},
        {"stride wraps", &GameSymbols::Course_Stride, 0xFFFF'FFF8},
        {"stride past memory", &GameSymbols::Course_Stride, 0x0050'0000},
        {"odd stride", &GameSymbols::Course_Stride, 0x77},
        {"offset wraps", &GameSymbols::Course_Locked, 0x8000'0000},
        {"table below memory", &GameSymbols::gCourseTable, 0x7FFF'FF00},
    };
    const std::vector<std::uint8_t> before = snapshot();
    for (const Case& c : cases) {
        GameSymbols symbols = game_symbols();
        symbols.*c.symbol = c.value;
        EXPECT_EQ(cheats_.unlock_course(memory_.rdram(), &symbols), 0) << c.what;
    }
    EXPECT_EQ(cheats_.unlock_course(nullptr, &symbols_), 0);
    EXPECT_EQ(cheats_.unlock_course(memory_.rdram(), nullptr), 0);
    EXPECT_TRUE(unchanged_since(before));
}

// The program's cheats through the host table's entry 93 and the poll callback's writes, finding the
// game's data in the symbol table the hooks see. Entry 93 reads the cursor, never a0: whatever a0 holds,
// the course under the cursor opens.
TEST_F(CheatsGame, TheProgramsCheatsServeEntry93AndThePerReadWrites) {
    hook_kit::Symbols kit;
    kit.table = game_symbols();
    zanth::cheats::install_hooks();
    vexil_context ctx{};
    memory_.set_word(cursor_word, 5);
    lock_all_courses();
    const vexil_host_hook_t entry = vexil::host_function_table().zanth_unlock_course;
    EXPECT_EQ(entry(memory_.rdram(), &ctx), 0) << "unlock_levels is off";

    ASSERT_TRUE(zanth::cheats::parse_flag("--unlock-levels"));
    ASSERT_TRUE(zanth::cheats::parse_flag("--skip-to-restart"));
    for (const std::uint64_t a0 :
         {std::uint64_t{10}, std::uint64_t{0xFFFF'FFFF'8030'0000}, std::uint64_t{5}}) {
        memory_.set_word(lock_word(5), locked);
        ctx.r4 = a0;
        EXPECT_EQ(entry(memory_.rdram(), &ctx), 1) << std::hex << a0;
        EXPECT_EQ(memory_.word(lock_word(5)), 0u) << std::hex << a0;
    }
    EXPECT_EQ(memory_.word(lock_word(4)), locked);

    zanth::cheats::apply_frame(nullptr);
    EXPECT_EQ(memory_.word(restart_flag), 0u);
    zanth::cheats::apply_frame(memory_.rdram());
    EXPECT_EQ(memory_.word(restart_flag), 1u);
}

} // namespace cheats_game_test
