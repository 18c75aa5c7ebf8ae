// Waiting for a processed id with a deadline: it gives up only when the id was never reached.
#include "lumara/frame/processed_id.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace processed_id_test {

using Clock = std::chrono::steady_clock;

TEST(ProcessedIdDeadline, ReachedStoppedOrLate) {
    Lumara::ProcessedId id;
    id.set(4);
    EXPECT_FALSE(id.waitUntil(5, Clock::now())) << "an id beyond the counter times out";
    EXPECT_TRUE(id.waitUntil(4, Clock::now())) << "a reached id returns at once, even past the deadline";

    std::thread producer([&] { id.set(9); });
    EXPECT_TRUE(id.waitUntil(9, Clock::now() + std::chrono::minutes(5)));
    producer.join();

    id.stop();
    EXPECT_TRUE(id.waitUntil(100, Clock::now())) << "a stopped counter releases every waiter";
}

} // namespace processed_id_test
