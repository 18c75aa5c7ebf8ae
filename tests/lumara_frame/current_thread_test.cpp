// The renderer's thread helpers, read back from what the system reports about the thread.
#include "lumara/frame/current_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace current_thread_test {

// The calling thread's name as the system's task list shows it.
std::string taskName() {
    std::ifstream comm("/proc/self/task/" + std::to_string(gettid()) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

int taskNice() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// Runs body on a fresh thread, so that names and priorities do not leak into the test runner.
template <typename Body> void onFreshThread(Body body) {
    std::thread(body).join();
}

TEST(CurrentThread, PriorityValuesOfTheLevels) {
    const int values[] = {-15, -2, -1, 0, 1, 2, 0, 0};
    for (uint32_t level = 0; level < 8; ++level) {
        EXPECT_EQ(Lumara::threadPriorityValue(level), values[level]) << level;
    }
    EXPECT_EQ(Lumara::threadPriorityValue(0xFFFFFFFF), 0);
}

TEST(CurrentThread, RendererNamesReachTheTaskList) {
    for (const char* name : {"Lumara Workload", "Lumara Idle", "Lumara Present", "Lumara Shader",
                             "Lumara Texture", "Lumara Stream", "Lumara Buffer"}) {
        onFreshThread([name] {
            Lumara::setCurrentThreadName(name);
            EXPECT_EQ(taskName(), name);
        });
    }
}

TEST(CurrentThread, LongNonAsciiNamesAreCutAtACharacterBoundary) {
    onFreshThread([] {
        // The system keeps 15 bytes: "é" (2 bytes) ends at byte 14, so "ü" after it cannot fit.
        Lumara::setCurrentThreadName("Lumara Shadeéü");
        EXPECT_EQ(taskName(), "Lumara Shadeé");
        Lumara::setCurrentThreadName("Lumara Shadersé");
        EXPECT_EQ(taskName(), "Lumara Shaders") << "a character that would straddle byte 15 goes whole";
        Lumara::setCurrentThreadName("Lumara Shaderé");
        EXPECT_EQ(taskName(), "Lumara Shaderé") << "15 bytes fit";
    });
}

TEST(CurrentThread, LevelZeroIsTheIdleClassAndOthersAreNiceValues) {
    onFreshThread([] {
        Lumara::setCurrentThreadPriority(0);
        EXPECT_EQ(sched_getscheduler(0), SCHED_IDLE);
        Lumara::setCurrentThreadPriority(2);
        EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
        EXPECT_EQ(taskNice(), 5);
        Lumara::setCurrentThreadPriority(1);
        EXPECT_EQ(taskNice(), 10);
    });
    onFreshThread([] {
        Lumara::setCurrentThreadPriority(3);
        const int normal = taskNice();
        Lumara::setCurrentThreadPriority(0);
        Lumara::setCurrentThreadPriority(6);
        EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER) << "level 6 means normal";
        EXPECT_EQ(taskNice(), normal);
        Lumara::setCurrentThreadPriority(-1);
        EXPECT_EQ(taskNice(), normal) << "so does a negative level";
    });
}

TEST(CurrentThread, SleepLastsAtLeastItsTime) {
    const auto start = std::chrono::steady_clock::now();
    Lumara::sleepMilliseconds(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

} // namespace current_thread_test
