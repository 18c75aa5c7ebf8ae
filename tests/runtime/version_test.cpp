/*
 * Checks how version text becomes a vexil::Version and how that turns back into text. The table
 * test gives from_string accepted and refused strings and compares its result and the four fields;
 * the second test covers to_string, once after a parse.
 */
#include "runtime/version.h"

#include <gtest/gtest.h>

#include <optional>

namespace version_test {

TEST(Version, ParsesMajorMinorPatchAndASuffixThatStartsWithMinusOrPlus) {
    struct Case {
        const char* text;
        std::optional<vexil::Version> expected;
    };
    const Case cases[] = {
        {"1.2.3", vexil::Version{1, 2, 3, ""}},
        {"1.2.3-beta", vexil::Version{1, 2, 3, "-beta"}},
        {"1.2.3+7", vexil::Version{1, 2, 3, "+7"}},
        {"0.0.0", vexil::Version{0, 0, 0, ""}},
        {"65535.65535.65535", vexil::Version{65535, 65535, 65535, ""}},
        {"10.20.30-rc.1+build", vexil::Version{10, 20, 30, "-rc.1+build"}},
        {"1.2", std::nullopt},
        {"1..3", std::nullopt},
        {"a.2.3", std::nullopt},
        {"1.2.3x", std::nullopt},
        {"1.2.65536", std::nullopt},
        {"65536.0.0", std::nullopt},
        {"1.2.", std::nullopt},
        {"1.", std::nullopt},
        {".2.3", std::nullopt},
        {"1.2.-beta", std::nullopt},
        {"", std::nullopt},
        {"1.2.99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        // The output starts with values that none of the accepted texts produce, so a refused text
        // can be seen to leave it untouched, and "1.2.3" must clear the old suffix.
        vexil::Version parsed{9, 9, 9, "-old"};
        const bool ok = vexil::Version::from_string(c.text, parsed);
        EXPECT_EQ(ok, c.expected.has_value()) << c.text;
        const vexil::Version want = c.expected.value_or(vexil::Version{9, 9, 9, "-old"});
        EXPECT_EQ(parsed.major, want.major) << c.text;
        EXPECT_EQ(parsed.minor, want.minor) << c.text;
        EXPECT_EQ(parsed.patch, want.patch) << c.text;
        EXPECT_EQ(parsed.suffix, want.suffix) << c.text;
    }
}

TEST(Version, TextFormJoinsTheNumbersWithDotsAndAppendsTheSuffixAsItIs) {
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((vexil::Version{1, 2, 3, ""}.to_string()), "1.2.3");
    EXPECT_EQ((vexil::Version{0, 10, 65535, "-beta+7"}.to_string()), "0.10.65535-beta+7");
    vexil::Version round_trip;
    // Leading zeros are accepted but not kept: "01.002.3" is stored as 1, 2, 3.
    ASSERT_TRUE(vexil::Version::from_string("01.002.3+build.5", round_trip));
    EXPECT_EQ(round_trip.to_string(), "1.2.3+build.5");
}

} // namespace version_test
