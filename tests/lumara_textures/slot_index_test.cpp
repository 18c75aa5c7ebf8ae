// The texture map's hash-to-slot index against std::unordered_map over long runs of assignments and
// erasures, with hashes chosen so that many share a home position and erasures must shift runs that
// wrap past the table's end.
#include "lumara/textures/slot_index.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace slot_index_test {

using Lumara::SlotIndex;

TEST(SlotIndex, AgreesWithAPlainMapThroughAssignmentsAndErasures) {
    // Multiples of 2^58 all land on a handful of homes in a small table; random hashes fill the rest.
    struct Case {
        const char* name;
        uint64_t (*make)(std::mt19937_64&);
    };
    const Case cases[] = {
        {"random", [](std::mt19937_64& random) { return uint64_t(random()); }},
        {"clustered", [](std::mt19937_64& random) { return uint64_t(random() % 48) << 58 | (random() % 3); }},
        {"small", [](std::mt19937_64& random) { return uint64_t(random() % 200); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(17);
        SlotIndex index;
        std::unordered_map<uint64_t, uint32_t> plain;
        std::vector<uint64_t> used;
        for (uint32_t step = 0; step < 20000; ++step) {
            const uint64_t hash = used.empty() || random() % 3 == 0 ? c.make(random) : used[random() % used.size()];
            if (random() % 5 < 3) {
                index.assign(hash, step);
                plain[hash] = step;
                used.push_back(hash);
            } else {
                index.erase(hash);
                plain.erase(hash);
            }
            ASSERT_EQ(index.size(), plain.size()) << "step " << step;
            if (step % 97 == 0) {
                for (uint64_t known : used) {
                    const auto found = plain.find(known);
                    ASSERT_EQ(index.find(known), found == plain.end() ? SlotIndex::none : found->second)
                        << "step " << step << " hash " << known;
                }
            }
        }
    }
}

TEST(SlotIndex, AnEmptyIndexFindsNothingAndErasesNothing) {
    SlotIndex index;
    EXPECT_EQ(index.find(0), SlotIndex::none);
    index.erase(0);
    EXPECT_EQ(index.size(), 0u);
    index.assign(0, 7);
    EXPECT_EQ(index.find(0), 7u) << "hash 0 is a hash like any other";
    index.erase(0);
    EXPECT_EQ(index.find(0), SlotIndex::none);
}

} // namespace slot_index_test
