/*
 * Runs tables of text through the lenient decimal readers, which skip leading blanks and stop at
 * the first character that does not belong to the number. The plain parsers answer 0 when there is
 * no number, so they cannot tell "0" from "abc"; leading_int answers with an empty optional, and
 * the begins_with pair only says whether a number is there. Integers are held at the ends of the
 * 32-bit range.
 */
#include "host/decimal.h"

#include <gtest/gtest.h>

namespace decimal_test {

TEST(Decimal, IntegersReadLeniently) {
    // The lowest value is written as a subtraction because 2147483648 by itself does not fit a
    // 32-bit int.
    const std::pair<const char*, int32_t> rows[] = {
        {"42", 42},
        {"  -7x", -7},
        {"+3", 3},
        {"", 0},
        {"abc", 0},
        {"1.9", 1},
        {"\t12 ", 12},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"- 5", 0},
    };
    for (const auto& [text, value] : rows) EXPECT_EQ(zanth::parse_decimal_int(text), value) << text;
}

// A setting's value is read up to the first other character; one that begins with no number has none.
TEST(Decimal, SettingValuesBeginWithANumber) {
    const std::pair<const char*, std::optional<int32_t>> rows[] = {
        {"42", 42},
        {" -7 ", -7},
        {"8 # eight", 8},
        {"0\r", 0},
        {"99999999999", 2147483647},
        {"80%", 80},
        {" 1 (on)", 1},
        {"5x", 5},
        {"1.9", 1},
        {"loud", std::nullopt},
        {"", std::nullopt},
        {"- 5", std::nullopt},
        {"x5", std::nullopt},
        {"maybe", std::nullopt},
    };
    // The comparison is between optionals, so "maybe" has to come back empty; a 0 in its place
    // would fail.
    for (const auto& [text, value] : rows) EXPECT_EQ(zanth::leading_int(text), value) << text;
}

TEST(Decimal, FractionsReadOnlyDecimalNotation) {
    // An exponent counts only when digits follow it: "1e3" is 1000, but "1e" stops after the 1.
    // "0x10" stops at the x and gives 0, and the words inf and nan are not taken as numbers.
    const std::pair<const char*, double> rows[] = {
        {"2.5", 2.5}, {" -0.25s", -0.25}, {".5", 0.5}, {"5.", 5.0}, {"1e3", 1000.0},
        {"1e", 1.0},  {"2E-1", 0.2},      {"", 0.0},   {"x1", 0.0}, {"inf", 0.0},
        {"nan", 0.0}, {"0x10", 0.0},      {".", 0.0},
    };
    for (const auto& [text, value] : rows) EXPECT_DOUBLE_EQ(zanth::parse_decimal_double(text), value) << text;
}

// A command-line value is a number when it begins with one.
TEST(Decimal, WordsThatBeginWithANumber) {
    struct Row {
        const char* text;
        bool integer;
        bool decimal;
    };
    // ".5" and "-.5s" separate the two questions: an integer needs a digit right after the
    // optional sign, while a decimal may start with the point. "0x10" counts for both because of
    // its leading 0.
    const Row rows[] = {
        {"42", true, true},    {"-7", true, true},    {"+3", true, true},   {"99999999999", true, true},
        {"2x", true, true},    {"50%", true, true},   {" 2", true, true},   {"2 ", true, true},
        {"1.9", true, true},   {"1e", true, true},    {"0x10", true, true}, {"1.2.3", true, true},
        {".5", false, true},   {"-.5s", false, true}, {"", false, false},   {"abc", false, false},
        {"x2", false, false},  {"-", false, false},   {".", false, false},  {"inf", false, false},
        {"--5", false, false}, {"- 5", false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(zanth::begins_with_int(row.text), row.integer) << row.text;
        EXPECT_EQ(zanth::begins_with_decimal(row.text), row.decimal) << row.text;
    }
}

} // namespace decimal_test
