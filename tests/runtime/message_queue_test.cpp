/*
 * Exercises guest message queues by running small scripted guest threads that log what each queue
 * operation returned, then comparing the whole log, order included, with an expected list. Table
 * entries cover blocking, jamming, zero capacity and external messages that meet a full queue.
 * Separate tests post from a thread that is not a game thread, and through the event posters. In
 * both of those a message is first posted outside the guest queue and reaches it at a later
 * delivery step. How a full queue is handled at that step depends on the requeue flags, which the
 * fixture sets before each test.
 */
#include "guest_scenario.h"

#include "runtime/events.h"
#include "runtime/external_messages.h"
#include "runtime/message_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace message_queue_test {

using guest_test::Guest;
using guest_test::queue_address;
using guest_test::Scenario;
using guest_test::scratch_word;
using guest_test::thread_address;
using Log = std::vector<std::string>;
namespace field = drovik::message_queue_record;

constexpr std::uint32_t block = drovik::message_block;
constexpr std::uint32_t no_block = 0;

// A result of 0 means a message was stored, so the word in the slot is logged; otherwise the
// result code is. A received 2 logs as 2 and an empty queue as -1. The receive is an argument of
// this call, so it has finished before the slot is read.
std::string got(Guest& g, std::int32_t result, int slot) {
    return result == 0 ? std::to_string(g.word(scratch_word(slot))) : std::to_string(result);
}

// The build member is a plain function pointer, so the lambdas in the table cannot capture
// anything and each works out its own queue address.
struct QueueCase {
    const char* name;
    // Creates the threads; thread 0 is then started from the test thread.
    void (*build)(Scenario& s);
    Log expected;
};

const QueueCase queue_cases[] = {
    {"a blocking send at capacity 1 waits for room, then runs the moment the scheduler picks it",
     [](Scenario& s) {
         const std::uint32_t q = queue_address(0);
         // The thread bodies run after the build function has returned, so they hold its local q
         // by value and just the scenario by reference.
         s.create(1, 1, 15, [&s, q](Guest& g) {
             s.log("S sends");
             // The queue still holds message 1 here, because the non-blocking send of 9 was
             // refused, so this send has to wait.
             g.send(q, 2, block);
             s.log("S sent");
             g.stop(0);
         });
         s.create(0, 10, 10, [&s, q](Guest& g) {
             g.create_queue(q, guest_test::message_array(0), 1);
             s.log("first " + std::to_string(g.send(q, 1, no_block)));
             s.log("full " + std::to_string(g.send(q, 9, no_block)));
             // S has priority 15 against M's 10, so it runs at once, up to its blocking send,
             // before M reaches its first receive.
             g.start(thread_address(1));
             s.log("M receives " + got(g, g.receive(q, scratch_word(0), block), 0));
             // This receive does not block, so it succeeds only if S's message 2 is already in the
             // queue.
             s.log("M receives " + got(g, g.receive(q, scratch_word(0), no_block), 0));
             s.log("empty " + got(g, g.receive(q, scratch_word(0), no_block), 0));
             s.finish();
         });
     },
     // S outranks M, so it sends as soon as M's receive made room, before M goes on.
     {"first 0", "full -1", "S sends", "S sent", "M receives 1", "M receives 2", "empty -1"}},
    {"jam on [a, b] with first 0 and capacity 4 stores at index 3; receive into 0 drops a message",
     [](Scenario& s) {
         const std::uint32_t q = queue_address(0);
         s.create(0, 10, 10, [&s, q](Guest& g) {
             const std::uint32_t array = guest_test::message_array(0);
             g.create_queue(q, array, 4);
             g.send(q, 0xA, block);
             g.send(q, 0xB, block);
             // Jamming steps first back by one, wrapping from 0 to (0 + 4 - 1) % 4 = 3, and stores
             // there, so 0xC comes out ahead of 0xA and 0xB.
             g.jam(q, 0xC, block);
             // Messages are four-byte words, so index 3 lies 12 bytes into the array. The 12
             // logged for the slot is the message 0xC in decimal, not that offset.
             s.log("first " + std::to_string(g.word(q + field::first)) + " slot 3 " +
                   std::to_string(g.word(array + 12)) + " count " +
                   std::to_string(g.word(q + field::valid_count)));
             s.log(got(g, g.receive(q, scratch_word(0), block), 0));
             // A destination of 0 still removes the message, here 0xA, but stores it nowhere. The
             // count falls from 2 to 1 and the next receive gives 0xB, logged as 11.
             const std::int32_t dropped = g.receive(q, 0, block);
             s.log("dropped " + std::to_string(dropped) + " count " +
                   std::to_string(g.word(q + field::valid_count)));
             s.log(got(g, g.receive(q, scratch_word(0), no_block), 0));
             s.finish();
         });
     },
     {"first 3 slot 3 12 count 3", "12", "dropped 0 count 1", "11"}},
    {"a queue of capacity 0 is always full and always empty",
     [](Scenario& s) {
         const std::uint32_t q = queue_address(0);
         s.create(0, 10, 10, [&s, q](Guest& g) {
             g.create_queue(q, guest_test::message_array(0), 0);
             // The order in which these three calls are evaluated is not fixed, which does no harm
             // because each one fails and leaves the queue as it was.
             s.log(std::to_string(g.send(q, 1, no_block)) + " " + std::to_string(g.jam(q, 1, no_block)) +
                   " " + std::to_string(g.receive(q, scratch_word(0), no_block)));
             s.finish();
         });
     },
     {"-1 -1 -1"}},
    {"an external VI message that finds its queue full is dropped, a timer message comes at the next "
     "delivery",
     [](Scenario& s) {
         const std::uint32_t q = queue_address(0);
         s.create(0, 10, 10, [&s, q](Guest& g) {
             g.create_queue(q, guest_test::message_array(0), 1);
             g.send(q, 1, block);
             // Both are posted while message 1 fills the queue. The VI message 4 is lost at the
             // first delivery, the timer message 5 is kept and arrives once 1 has been taken, and
             // the last receive finds nothing.
             drovik::enqueue_external_message(q, 4, false, drovik::MessageKind::VI);
             drovik::enqueue_external_message(q, 5, false, drovik::MessageKind::Timer);
             s.log(got(g, g.receive(q, scratch_word(0), block), 0));
             s.log(got(g, g.receive(q, scratch_word(0), no_block), 0));
             s.log(got(g, g.receive(q, scratch_word(0), no_block), 0));
             s.finish();
         });
     },
     {"1", "5", "-1"}},
};

class MessageQueues : public ::testing::Test {
protected:
    void SetUp() override {
        // As the host sets them: timer, SP and DP requeue; SI, AI, VI and PI do not.
        const bool flags[drovik::message_kind_count] = {true, true, false, false, false, false, true};
        // The flags decide what becomes of an external message whose queue is full at delivery:
        // true keeps it for another try, false drops it. The VI and timer case in the table needs
        // one of each.
        drovik::set_message_requeue_flags(flags);
    }
};

TEST_F(MessageQueues, Scenarios) {
    for (const QueueCase& c : queue_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guest_test::run_scenario(c.build), c.expected);
    }
}

TEST_F(MessageQueues, HostThreadsReachGuestQueuesThroughTheIdleThread) {
    Scenario s;
    const std::uint32_t q = queue_address(0);
    drovik::LightweightSemaphore idle_reached;
    // At priority 1 this thread gets to run only when the receiver, at 10, is blocked. Its signal
    // therefore also tells the test thread that the queue exists and that the receiver is waiting.
    s.create(1, 1, 1, [&](Guest& g) {
        idle_reached.signal();
        g.pause();
    });
    s.idles(1);
    s.create(0, 10, 10, [&](Guest& g) {
        g.create_queue(q, guest_test::message_array(0), 2);
        g.start(thread_address(1));
        // Waits until the idle thread delivers what the test thread posts.
        s.log(got(g, g.receive(q, scratch_word(0), block), 0));
        s.log(got(g, g.receive(q, scratch_word(0), block), 0));
        s.finish();
    });
    s.start(0);
    ASSERT_TRUE(idle_reached.wait(std::int64_t{20'000'000}));
    // Not a game thread: posted, and reported 0 whatever the queue holds.
    vexil_context ctx{};
    Guest host(guest_test::rdram(), &ctx);
    EXPECT_EQ(host.send(q, 7, no_block), 0);
    EXPECT_EQ(host.jam(q, 6, block), 0);
    // The log is complete only after the receiver has called finish, so the entries are read after
    // this wait.
    s.wait_done();
    EXPECT_EQ(s.entries(), (Log{"7", "6"}));
}

TEST_F(MessageQueues, EventPostersSendTheRegisteredMessageAndSkipUnregisteredEvents) {
    Scenario s;
    std::uint8_t* rdram = guest_test::rdram();
    const std::uint32_t q = queue_address(0);
    drovik::create_message_queue(rdram, q, guest_test::message_array(0), 8);
    drovik::events::set_event_message(4, q, 0x44);
    drovik::events::set_event_message(9, q, 0x99);
    // A queue address of 0 counts as unregistered, so post_si_done leaves no 0x55 in the queue.
    drovik::events::set_event_message(5, 0, 0x55);
    // The video and cartridge events (7, 8) and software events are not this unit's.
    drovik::events::set_event_message(7, q, 0x77);
    drovik::events::set_event_message(8, q, 0x88);
    drovik::events::set_event_message(14, q, 0xEE);
    drovik::events::post_si_done();
    drovik::events::post_sp_done();
    drovik::events::post_dp_done();
    {
        // This poster is called with the events mutex already held, unlike the three above. Event
        // 6 was given no queue in this test, so it adds no message.
        std::lock_guard lock(drovik::events::events_mutex());
        drovik::events::post_ai_locked();
    }
    // The posters leave their messages in the external list. No game thread is running to deliver
    // them, so the test moves them into the guest queue itself.
    drovik::dequeue_external_messages(rdram);
    std::vector<std::uint32_t> received;
    // The last argument makes the call non-blocking, so the loop ends when the queue is empty.
    while (drovik::dequeue_guest_message(rdram, q, scratch_word(0), false)) {
        received.push_back(vexil::guest::read_u32(rdram, scratch_word(0)));
    }
    EXPECT_EQ(received, (std::vector<std::uint32_t>{0x44, 0x99}));
    // Registrations outlast the test, so these events are set back to queue 0 to keep later posts
    // away from this queue.
    for (std::uint32_t event : {4u, 5u, 6u, 9u}) {
        drovik::events::set_event_message(event, 0, 0);
    }
}

} // namespace message_queue_test
