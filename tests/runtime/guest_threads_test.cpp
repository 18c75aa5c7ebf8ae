/*
 * Runs small scripted sets of guest threads and checks the order in which they got the processor.
 * For each row of the table, build creates the threads, run_scenario starts thread 0, and the
 * routines append to one shared log that is compared whole, so a wrong switch shows as a moved,
 * extra or missing entry. One routine per scenario has to reach finish(), or wait_done ends the
 * program. The later tests cover host thread names and priority levels, calls from a host thread
 * without a guest thread, the bare queue operations and the exit when nothing can run.
 */
#include "guest_scenario.h"

#include "runtime/guest_thread_record.h"
#include "runtime/guest_threads.h"
#include "runtime/message_queue.h"
#include "runtime/native_thread.h"
#include "runtime/runtime_callbacks.h"
#include "runtime/thread_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace guest_threads_test {

using guest_test::Guest;
using guest_test::Scenario;
using guest_test::thread_address;
using Log = std::vector<std::string>;

constexpr std::uint32_t block = drovik::message_block;

// The outer lambdas capture nothing, so they convert to plain function pointers. The routines
// inside hold the Scenario by reference, which works because it outlives its threads.
struct SchedulingCase {
    const char* name;
    // Creates the scenario's threads from the test thread; thread 0 is then started.
    void (*build)(Scenario& s);
    // Compared in full, so a line from a thread that should not have resumed fails the case too.
    Log expected;
};

// Thread 0 has priority 10 in each row. Starting a thread of priority 5 therefore only makes it
// ready, while one of 15 or 20 runs inside the start call. Address 0 means the calling thread.
const SchedulingCase scheduling_cases[] = {
    {"two ready threads of equal priority: the one queued later runs first",
     [](Scenario& s) {
         // A runs last, so it ends the scenario: once M stops, B goes ahead of A, and B's own stop
         // leaves A as the next ready thread.
         s.create(1, 1, 5, [&s](Guest&) {
             s.log("A");
             s.finish();
         });
         s.create(2, 2, 5, [&s](Guest& g) {
             s.log("B");
             g.stop(0);
         });
         s.create(0, 10, 10, [&s](Guest& g) {
             g.start(thread_address(1));
             g.start(thread_address(2));
             s.log("M");
             g.stop(0);
         });
     },
     {"M", "B", "A"}},
    {"lowering its own priority below a ready thread gives up the processor at once",
     [](Scenario& s) {
         s.create(1, 1, 5, [&s](Guest& g) {
             s.log("A");
             g.stop(0);
         });
         s.create(0, 10, 10, [&s](Guest& g) {
             g.start(thread_address(1));
             s.log("M1");
             // The drop from 10 to 1 puts the caller below A's 5, so A logs before this call
             // returns. Thread 0 goes on only once A has stopped.
             g.set_priority(0, 1);
             s.log("M2 at " + std::to_string(g.priority(0)));
             s.finish();
         });
     },
     {"M1", "A", "M2 at 1"}},
    {"raising a ready thread above the running one hands it the processor at once",
     [](Scenario& s) {
         s.create(1, 1, 5, [&s](Guest& g) {
             s.log("A at " + std::to_string(g.priority(0)));
             g.stop(0);
         });
         s.create(0, 10, 10, [&s](Guest& g) {
             g.start(thread_address(1));
             s.log("M1");
             // 15 beats the caller's 10, so A's routine begins inside this call and already reads
             // 15, not the 5 it was created with.
             g.set_priority(thread_address(1), 15);
             s.log("M2");
             s.finish();
         });
     },
     {"M1", "A at 15", "M2"}},
    {"setting a priority to its current value does not reschedule",
     [](Scenario& s) {
         // A must never log. B, queued later, runs first and keeps the processor through finish();
         // had A been queued anew, the log would read M, A, B.
         s.create(1, 1, 5, [&s](Guest& g) {
             s.log("A");
             g.stop(0);
         });
         s.create(2, 2, 5, [&s](Guest&) {
             s.log("B");
             s.finish();
         });
         s.create(0, 10, 10, [&s](Guest& g) {
             g.start(thread_address(1));
             g.start(thread_address(2));
             // A re-sort would put A before B, its equal.
             g.set_priority(thread_address(1), 5);
             g.set_priority(0, 10);
             s.log("M");
             g.stop(0);
         });
     },
     {"M", "B"}},
    {"stopping another thread does nothing; a stopped caller waits until started again",
     [](Scenario& s) {
         s.create(1, 1, 5, [&s](Guest& g) {
             s.log("A");
             // Thread 0 has priority 10 against A's 5, so it resumes after its stop at once and
             // logs M2. A2 follows only when thread 0 stops again.
             g.start(thread_address(0));
             s.log("A2");
             s.finish();
         });
         s.create(0, 10, 10, [&s](Guest& g) {
             g.start(thread_address(1));
             // A is ready but is not the caller, so it stays queued and still logs later.
             g.stop(thread_address(1));
             s.log("M1");
             g.stop(0);
             s.log("M2");
             // The caller's own address works like 0 and stops it.
             g.stop(thread_address(0));
         });
     },
     {"M1", "A", "M2", "A2"}},
    {"a thread that destroys itself hands the processor on and ends",
     [](Scenario& s) {
         s.create(1, 1, 20, [&s](Guest& g) {
             s.log("A");
             // Control does not come back to the routine. The log line below is there to betray a
             // destroy that returns.
             g.destroy(0);
             s.log("A after its end");
         });
         s.create(0, 10, 10, [&s](Guest& g) {
             g.start(thread_address(1));
             // A outranks M, so the start call came back only after A had ended. A null context in
             // the record marks an ended thread.
             const bool ended = drovik::thread_record::get_context(g.rdram(), thread_address(1)) == nullptr;
             s.log(ended ? "M: A ended" : "M: A still has a context");
             s.finish();
         });
     },
     {"A", "M: A ended"}},
    {"destroying a waiter takes it out of the queue; the next message wakes another waiter",
     [](Scenario& s) {
         // The routines capture q by value because build has returned by the time they run.
         const std::uint32_t q = guest_test::queue_address(0);
         s.create(1, 1, 20, [&s, q](Guest& g) {
             g.receive(q, guest_test::scratch_word(1), block);
             s.log("A got " + std::to_string(g.word(guest_test::scratch_word(1))));
         });
         s.create(2, 2, 15, [&s, q](Guest& g) {
             g.receive(q, guest_test::scratch_word(2), block);
             s.log("B got " + std::to_string(g.word(guest_test::scratch_word(2))));
             s.finish();
         });
         s.create(0, 10, 10, [&s, q](Guest& g) {
             g.create_queue(q, guest_test::message_array(0), 1);
             g.start(thread_address(1));
             g.start(thread_address(2));
             // Both waiters are blocked by now, with A (20) ahead of B (15). If A stayed in the
             // queue, the message would be spent on a thread that is gone.
             g.destroy(thread_address(1));
             s.log("M sends");
             g.send(q, 7, block);
             // Not reached: the send wakes B, whose 15 beats M's 10, and B's finish() keeps the
             // processor.
             s.log("M after the send");
         });
     },
     {"M sends", "B got 7"}},
    {"destroying a created but never started thread ends it",
     [](Scenario& s) {
         s.create(1, 1, 20, [&s](Guest&) { s.log("C ran"); });
         s.create(0, 10, 10, [&s](Guest& g) {
             g.destroy(thread_address(1));
             // Starting an ended thread has no effect. At priority 20 C would otherwise run here
             // and log.
             g.start(thread_address(1));
             s.log(drovik::thread_record::get_context(g.rdram(), thread_address(1)) == nullptr ? "C ended"
                                                                                               : "C lives");
             s.finish();
         });
     },
     {"C ended"}},
    {"a thread whose entry returns hands the processor to the next ready thread",
     [](Scenario& s) {
         s.create(1, 1, 20, [&s](Guest&) { s.log("A returns"); });
         s.create(0, 10, 10, [&s](Guest& g) {
             g.start(thread_address(1));
             // A's id is still readable after its end, because the record stays in guest memory.
             s.log("M id " + std::to_string(g.id(0)) + ", A id " + std::to_string(g.id(thread_address(1))));
             s.finish();
         });
     },
     {"A returns", "M id 10, A id 1"}},
};

// run_scenario returns only when all threads are gone, so the cases can reuse the same record
// addresses.
TEST(GuestThreads, SchedulingScenarios) {
    for (const SchedulingCase& c : scheduling_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guest_test::run_scenario(c.build), c.expected);
    }
}

TEST(GuestThreads, GuestHostThreadsCarryTheirNamesCutTo15Bytes) {
    // Reads the names from the Linux kernel's per-task comm files, one for each host thread of the
    // process.
    const auto names = [] {
        std::vector<std::string> found;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            found.push_back(name);
        }
        return found;
    };
    Scenario s;
    std::vector<std::string> during;
    s.create(1, 7, 5, [](Guest&) {});
    // The names are gathered while thread 0 runs. Threads 1 and 2 are never started, yet their
    // host threads already exist and carry names.
    s.create(0, 1, 10, [&](Guest&) {
        during = names();
        s.finish();
    });
    // The callback is installed only while thread 2 is created, so the others keep the default
    // name built from the id, not the index. "Game Thread " takes 12 bytes, which leaves room for
    // "123".
    drovik::threads::set_callbacks(
        {[](std::string& out, const OSThread*) { out = "Game Thread 1234567890"; }});
    s.create(2, 2, 5, [](Guest&) {});
    drovik::threads::set_callbacks({});
    s.start(0);
    s.wait_done();
    EXPECT_NE(std::find(during.begin(), during.end(), "Game Thread 7"), during.end());
    EXPECT_NE(std::find(during.begin(), during.end(), "Game Thread 1"), during.end());
    EXPECT_NE(std::find(during.begin(), during.end(), "Game Thread 123"), during.end());
}

TEST(GuestThreads, HostPriorityLevelsAboveFourAreRejected) {
    EXPECT_NO_THROW(drovik::threads::set_native_priority(drovik::threads::vi_thread_priority));
    try {
        drovik::threads::set_native_priority(5);
        // Without this line a call that fails to throw would pass unnoticed.
        ADD_FAILURE() << "level 5 was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Invalid thread priority!");
    }
}

// Here 0 has no calling guest thread to stand for: the priority set to 3 still reads as 0, and
// destroy throws thread_terminated instead of returning.
TEST(GuestThreads, HostThreadsThatRunNoGuestThreadNeverSchedule) {
    std::uint8_t* rdram = guest_test::rdram();
    EXPECT_EQ(drovik::threads::current_thread(), 0u);
    EXPECT_FALSE(drovik::threads::is_game_thread());
    drovik::threads::check_running_queue(rdram);
    drovik::threads::set_priority(rdram, 0, 3);
    EXPECT_EQ(drovik::threads::get_priority(rdram, 0), 0);
    EXPECT_EQ(drovik::threads::get_id(rdram, 0), 0);
    EXPECT_THROW(drovik::threads::destroy(rdram, 0), drovik::thread_terminated);
}

TEST(ThreadQueue, OrdersByPriorityLatestFirstAmongEqualsAndRemovesAnywhere) {
    Scenario s; // zeroes the records
    std::uint8_t* rdram = guest_test::rdram();
    const std::uint32_t head = guest_test::queue_address(5);
    // Inserted in turn, these give 0; 1 0; 1 2 0; 1 2 0 3; 4 1 2 0 3. A newcomer goes before its
    // equals.
    const std::int32_t priorities[] = {5, 9, 5, 1, 9};
    for (int i = 0; i < 5; ++i) {
        drovik::thread_record::set_priority(rdram, thread_address(i), priorities[i]);
        drovik::thread_queue_insert(rdram, head, thread_address(i));
    }
    // Follows the next links from the head and turns each address back into an index by dividing
    // by the record stride.
    const auto order = [&] {
        std::vector<int> indices;
        for (std::uint32_t t = drovik::thread_queue_peek(rdram, head); t != 0;
             t = drovik::thread_record::get_next(rdram, t)) {
            indices.push_back(static_cast<int>((t - thread_address(0)) / 0x1B0));
        }
        return indices;
    };
    EXPECT_EQ(order(), (std::vector<int>{4, 1, 2, 0, 3}));
    EXPECT_EQ(drovik::thread_record::get_queue(rdram, thread_address(2)), head);
    // Takes a record from the middle. A second removal finds nothing and returns false, as does a
    // queue address of 0.
    EXPECT_TRUE(drovik::thread_queue_remove(rdram, head, thread_address(2)));
    EXPECT_FALSE(drovik::thread_queue_remove(rdram, head, thread_address(2)));
    EXPECT_FALSE(drovik::thread_queue_remove(rdram, 0, thread_address(0)));
    EXPECT_EQ(order(), (std::vector<int>{4, 1, 0, 3}));
    EXPECT_EQ(drovik::thread_queue_pop(rdram, head), thread_address(4));
    // Popping also clears the record's link back to its queue.
    EXPECT_EQ(drovik::thread_record::get_queue(rdram, thread_address(4)), 0u);
    while (!drovik::thread_queue_empty(rdram, head)) {
        drovik::thread_queue_pop(rdram, head);
    }
}

TEST(GuestThreadsDeathTest, NoThreadLeftToRunEndsTheProcessWithStatus1) {
    // The threadsafe style runs the child as a fresh process, which matters because this program
    // starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The only thread returns without finish(), so no thread is ready and the scheduler exits with
    // 1. Status 3 would mean that wait_done gave up first.
    EXPECT_EXIT(
        {
            Scenario s;
            s.create(0, 1, 10, [](Guest&) {});
            s.start(0);
            s.wait_done();
        },
        ::testing::ExitedWithCode(1),
        "No threads left to run!\n\nExiting with exit status '1'\\. Function drovik::threads::run_next");
}

} // namespace guest_threads_test
