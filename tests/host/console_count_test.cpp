/*
 * Runs each word of one table through two readers: one takes the number at the front of the word,
 * the other gives that number only if nothing follows it. Since both expectations come from the
 * same row, the two readers are held to the same value wherever both give one. A result is a
 * 64-bit count, or empty when the word does not begin with a number.
 */
#include "host/console_count.h"

#include <gtest/gtest.h>

#include <limits>

namespace console_count_test {

// A count beyond the 64-bit range is held at the nearer end, not wrapped or refused: twenty nines
// give most, and with a minus sign least.
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

// A console count is read up to the first other character, in hexadecimal after "0x" or "0X"; a
// count is told from a word only when the whole word is one.
TEST(ConsoleCount, DecimalOrHexadecimalUpToTheFirstOtherCharacter) {
    struct Row {
        const char* word;
        std::optional<std::int64_t> leading;
        bool whole;
    };
    // "0x" with no hexadecimal digit after it falls back to the decimal 0 before the x, so it
    // leads with 0 but is not whole. A leading zero does not mean octal: "010" is 10.
    const Row rows[] = {
        {"42", 42, true},
        {"-7", -7, true},
        {"+3", 3, true},
        {"0", 0, true},
        {"010", 10, true},
        {"0x10", 16, true},
        {"0X1f", 31, true},
        {"0xFFFFFFFF", 0xFFFFFFFF, true},
        {"-0x10", -16, true},
        {"99999999999", 99999999999, true},
        {"99999999999999999999", most, true},
        {"-99999999999999999999", least, true},
        {"-9223372036854775808", least, true},
        {"0x10000000000000000", most, true},
        {"2x", 2, false},
        {"50%", 50, false},
        {"3dumps", 3, false},
        {"2 ", 2, false},
        {"1.9", 1, false},
        {"1e", 1, false},
        {"1.2.3", 1, false},
        {"0x1g", 1, false},
        {"0x", 0, false},
        {"0xg", 0, false},
        {"0x 5", 0, false},
        {" 2", std::nullopt, false},
        {"", std::nullopt, false},
        {"abc", std::nullopt, false},
        {"x10", std::nullopt, false},
        {".5", std::nullopt, false},
        {"-.5s", std::nullopt, false},
        {".", std::nullopt, false},
        {"inf", std::nullopt, false},
        {"many", std::nullopt, false},
        {"-", std::nullopt, false},
        {"--5", std::nullopt, false},
        {"+-5", std::nullopt, false},
        {"- 5", std::nullopt, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(zanth::leading_count(row.word), row.leading) << row.word;
        // A row with whole false expects an empty result here even where leading holds a number:
        // "2x" gives 2 above and nothing here.
        EXPECT_EQ(zanth::whole_count(row.word), row.whole ? row.leading : std::nullopt) << row.word;
    }
}

} // namespace console_count_test
