// Base of test suites that work in real guest memory: reserved once before the suite's
// first test and released after its last, so each test starts from a fresh mapping's
// address without paying for a reservation of its own.
#pragma once

#include "runtime/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace guest_test {

class GuestMemorySuite : public testing::Test {
protected:
    static void SetUpTestSuite() { memory = vexil::reserve_guest_memory(); }
    static void TearDownTestSuite() {
        vexil::release_guest_memory(memory);
        memory = nullptr;
    }
    // Points rdram at the suite's memory. A suite's own SetUp calls this first and
    // stops when HasFatalFailure() says the memory could not be reserved.
    void SetUp() override {
        ASSERT_NE(memory, nullptr);
        rdram = memory;
    }

    static inline std::uint8_t* memory = nullptr;
    std::uint8_t* rdram = nullptr;
};

} // namespace guest_test
