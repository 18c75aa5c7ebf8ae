/*
 * Checks that racing calls of raise_to leave a counter at the largest value, and that a smaller
 * one does not lower it.
 */
#include "host/stats.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace stats_test {

TEST(Stats, RaiseToKeepsTheLargestValueAcrossThreads) {
    zanth::Stats::Counter counter{0};
    std::vector<std::thread> threads;
    for (uint64_t t = 0; t < 4; ++t) {
        threads.emplace_back([&counter, t] {
            // Thread 3 ends with 9999 * 4 + 3 = 39999.
            for (uint64_t v = 0; v < 10000; ++v) zanth::raise_to(counter, v * 4 + t);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter.load(), 9999u * 4 + 3);
    zanth::raise_to(counter, 5);
    EXPECT_EQ(counter.load(), 9999u * 4 + 3);
}

} // namespace stats_test
