/*
 * Keeps guest threads in singly linked lists, highest priority first, with the links and the
 * owning queue stored in the thread records in guest memory. Zero ends a list and also marks a
 * thread that is in no queue. Insertion, popping and removal update the link and the queue field
 * together, so the two must not be changed apart.
 */
#include "runtime/thread_queue.h"

#include "runtime/guest_thread_record.h"

namespace drovik {

namespace {

// The run queue's head lives here on the host; run_queue is only compared against, never used as a
// guest address.
std::uint32_t run_queue_head = 0;

std::uint32_t head_of(const std::uint8_t* rdram, std::uint32_t queue) {
    return queue == run_queue ? run_queue_head : vexil::guest::read_u32(rdram, queue);
}

void set_head(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t t) {
    if (queue == run_queue) {
        run_queue_head = t;
    } else {
        vexil::guest::write_u32(rdram, queue, t);
    }
}

// Makes the link that points at the thread after `previous` (or the head when previous is 0) point at t.
void relink(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t previous, std::uint32_t t) {
    if (previous == 0) {
        set_head(rdram, queue, t);
    } else {
        thread_record::set_next(rdram, previous, t);
    }
}

} // namespace

void thread_queue_insert(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t t) {
    const std::int32_t priority = thread_record::get_priority(rdram, t);
    std::uint32_t previous = 0;
    std::uint32_t walked = head_of(rdram, queue);
    // Stops at the first thread of equal or lower priority, so a newcomer goes ahead of its
    // equals: 10 put into 20, 10, 5 gives 20, new 10, 10, 5.
    while (walked != 0 && thread_record::get_priority(rdram, walked) > priority) {
        previous = walked;
        walked = thread_record::get_next(rdram, walked);
    }
    thread_record::set_next(rdram, t, walked);
    thread_record::set_queue(rdram, t, queue);
    relink(rdram, queue, previous, t);
}

// Needs a queue that is not empty, because the head is used as a record without a check.
std::uint32_t thread_queue_pop(std::uint8_t* rdram, std::uint32_t queue) {
    const std::uint32_t head = head_of(rdram, queue);
    set_head(rdram, queue, thread_record::get_next(rdram, head));
    thread_record::set_next(rdram, head, 0);
    thread_record::set_queue(rdram, head, 0);
    return head;
}

bool thread_queue_remove(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t t) {
    if (queue == 0) {
        return false;
    }
    std::uint32_t previous = 0;
    for (std::uint32_t walked = head_of(rdram, queue); walked != 0;
         walked = thread_record::get_next(rdram, walked)) {
        if (walked == t) {
            // Must read t's next link before it is cleared below, or the rest of the list would be
            // lost.
            relink(rdram, queue, previous, thread_record::get_next(rdram, t));
            thread_record::set_next(rdram, t, 0);
            thread_record::set_queue(rdram, t, 0);
            return true;
        }
        previous = walked;
    }
    return false;
}

bool thread_queue_empty(const std::uint8_t* rdram, std::uint32_t queue) {
    return head_of(rdram, queue) == 0;
}

std::uint32_t thread_queue_peek(const std::uint8_t* rdram, std::uint32_t queue) {
    return head_of(rdram, queue);
}

} // namespace drovik
