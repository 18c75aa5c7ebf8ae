// The multisampling description: the fixed patterns, and one sample without custom positions.
#include "lumara/shaders/multisampling.h"

#include <gtest/gtest.h>

#include <vector>

namespace multisampling_test {

using Lumara::Multisampling;

using Positions = std::vector<std::pair<int, int>>;

// Checks that Multisampling turns a sample count and a custom-positions flag into a count, an
// enabled flag and sixteen sample locations. The tests flatten the locations into pairs and
// compare all sixteen, so stale values after the pattern are caught too. This constant is the
// expected result when no pattern applies.
const Positions noPositions(16, {0, 0});

// Copies the locations into pairs, which have an equality operator, so whole lists can be compared
// at once.
Positions positions(const Multisampling& ms) {
    std::vector<std::pair<int, int>> result;
    for (const auto& location : ms.sampleLocations) {
        result.emplace_back(location.x, location.y);
    }
    return result;
}

TEST(Multisampling, EachCountHasItsPatternAndTheRestOfTheSixteenIsZero) {
    struct Case {
        std::uint32_t count;
        std::vector<std::pair<int, int>> pattern;
    };
    const Case cases[] = {
        {2, {{2, 2}, {6, 6}}},
        {4, {{3, 1}, {7, 3}, {1, 5}, {5, 7}}},
        {8, {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}}},
    };
    for (const Case& c : cases) {
        const Multisampling ms(c.count, true);
        EXPECT_EQ(ms.sampleCount, c.count);
        EXPECT_TRUE(ms.sampleLocationsEnabled);
        auto expected = c.pattern;
        // Pads the pattern with zeros: for 2 samples, two pairs are followed by fourteen zero
        // pairs.
        expected.resize(16, {0, 0});
        EXPECT_EQ(positions(ms), expected) << c.count << " samples";
        EXPECT_EQ(ms.toRender().sampleCount, c.count);
        EXPECT_TRUE(ms.toRender().sampleLocationsEnabled);
    }
}

TEST(Multisampling, WithoutCustomPositionsEveryCountBecomesOne) {
    // The flag wins over the count, so even 8, which has a pattern, falls back to 1.
    for (std::uint32_t count : {1u, 2u, 4u, 8u, 16u}) {
        const Multisampling ms(count, false);
        EXPECT_EQ(ms.sampleCount, 1u);
        EXPECT_FALSE(ms.sampleLocationsEnabled);
        EXPECT_EQ(positions(ms), noPositions);
    }
}

TEST(Multisampling, OneSampleOrAnUnpatternedCountKeepsThePositionsOff) {
    const Multisampling one(1, true);
    EXPECT_EQ(one.sampleCount, 1u);
    EXPECT_FALSE(one.sampleLocationsEnabled);
    const Multisampling sixteen(16, true);
    // A count without a pattern is kept as given; the positions alone stay zero.
    EXPECT_EQ(sixteen.sampleCount, 16u);
    EXPECT_EQ(positions(sixteen), noPositions);
}

} // namespace multisampling_test
