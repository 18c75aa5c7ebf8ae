/*
 * Implements message queues as ring buffers in guest memory, each with a list of waiting receivers
 * and one of waiting senders. Sending and jamming share one path; on a game thread it takes in
 * external messages, changes the queue, and then lets a better ready thread run, as receiving does
 * too. The queue fields have no lock: they rely on one guest thread holding the processor at a
 * time, which is why other host threads post external messages instead.
 */
#include "runtime/message_queue.h"

#include "runtime/external_messages.h"
#include "runtime/guest_memory.h"
#include "runtime/guest_threads.h"
#include "runtime/thread_queue.h"

namespace drovik {

namespace {

namespace field = message_queue_record;
using vexil::guest::read_s32;
using vexil::guest::read_u32;
using vexil::guest::write_u32;

// The % operator keeps the sign of the dividend, so a negative remainder is moved up: wrap(-1, 4)
// gives 3. The 64-bit index keeps sums of two 32-bit fields from overflowing. The capacity must be
// positive, which callers ensure by passing the full or empty check first.
std::int32_t wrap(std::int64_t index, std::int32_t capacity) {
    const std::int64_t rest = index % capacity;
    return static_cast<std::int32_t>(rest < 0 ? rest + capacity : rest);
}

// A queue with no positive capacity counts as full here and as empty in is_empty, so neither
// operation gets as far as dividing by the capacity.
bool is_full(const std::uint8_t* rdram, std::uint32_t queue) {
    const std::int32_t capacity = read_s32(rdram, queue + field::capacity);
    return capacity <= 0 || read_s32(rdram, queue + field::valid_count) >= capacity;
}

bool is_empty(const std::uint8_t* rdram, std::uint32_t queue) {
    return read_s32(rdram, queue + field::capacity) <= 0 || read_s32(rdram, queue + field::valid_count) <= 0;
}

// The thread enters the list before it gives up the processor, because whoever runs next can wake
// it only by finding it there.
void wait_in(std::uint8_t* rdram, std::uint32_t waiters) {
    if (threads::current_thread() != 0) {
        thread_queue_insert(rdram, waiters, threads::current_thread());
    }
    threads::yield_self(rdram);
}

// This only makes the waiter ready. The processor changes hands later, in check_running_queue or
// when the caller blocks.
void wake_one(std::uint8_t* rdram, std::uint32_t waiters) {
    if (!thread_queue_empty(rdram, waiters)) {
        threads::schedule_running(rdram, thread_queue_pop(rdram, waiters));
    }
}

// From a host thread that is not a game thread the result is 0 as soon as the message is posted,
// whether or not the queue has room, and the flag plays no part.
std::int32_t put(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool jam,
                 std::uint32_t flag) {
    if (!threads::is_game_thread()) {
        enqueue_external_message_flagged(queue, message, jam, false);
        return 0;
    }
    dequeue_external_messages(rdram);
    const bool ok = enqueue_guest_message(rdram, queue, message, jam, flag == message_block);
    // Needed even after a failed send, since taking in external messages may have made a better
    // thread ready.
    threads::check_running_queue(rdram);
    return ok ? 0 : -1;
}

} // namespace

// Waiter lists are simply reset, so threads still waiting in an old queue at this address would no
// longer be found. The message buffer is not cleared; it needs 4 bytes per message, 16 for a
// capacity of 4.
void create_message_queue(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t messages,
                          std::int32_t capacity) {
    write_u32(rdram, queue + field::receivers, 0);
    write_u32(rdram, queue + field::senders, 0);
    write_u32(rdram, queue + field::valid_count, 0);
    write_u32(rdram, queue + field::first, 0);
    write_u32(rdram, queue + field::capacity, static_cast<std::uint32_t>(capacity));
    write_u32(rdram, queue + field::messages, messages);
}

bool enqueue_guest_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool jam,
                           bool block) {
    // Being woken does not reserve the slot: another thread may fill it before this one runs, so
    // the check is repeated.
    while (is_full(rdram, queue)) {
        if (!block) {
            return false;
        }
        wait_in(rdram, queue + field::senders);
    }
    // Read only after the wait, because other threads may have moved these fields meanwhile.
    const std::int32_t capacity = read_s32(rdram, queue + field::capacity);
    const std::int32_t first = read_s32(rdram, queue + field::first);
    const std::int32_t count = read_s32(rdram, queue + field::valid_count);
    std::int32_t slot;
    if (jam) {
        // A jammed message goes just before the oldest one and becomes the new first: with
        // capacity 4 and first 0 it lands in slot 3. A normal send with first 3 and count 2 goes
        // to slot (3 + 2) % 4 = 1.
        slot = wrap(std::int64_t{first} + capacity - 1, capacity);
        write_u32(rdram, queue + field::first, static_cast<std::uint32_t>(slot));
    } else {
        slot = wrap(std::int64_t{first} + count, capacity);
    }
    write_u32(rdram, read_u32(rdram, queue + field::messages) + 4u * static_cast<std::uint32_t>(slot),
              message);
    write_u32(rdram, queue + field::valid_count, static_cast<std::uint32_t>(count + 1));
    wake_one(rdram, queue + field::receivers);
    return true;
}

bool dequeue_guest_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t address, bool block) {
    while (is_empty(rdram, queue)) {
        if (!block) {
            return false;
        }
        wait_in(rdram, queue + field::receivers);
    }
    const std::int32_t capacity = read_s32(rdram, queue + field::capacity);
    const std::int32_t first = wrap(read_s32(rdram, queue + field::first), capacity);
    // With address 0 the message is still removed from the queue, just not stored.
    if (address != 0) {
        write_u32(rdram, address,
                  read_u32(rdram, read_u32(rdram, queue + field::messages) +
                                      4u * static_cast<std::uint32_t>(first)));
    }
    write_u32(rdram, queue + field::first,
              static_cast<std::uint32_t>(wrap(std::int64_t{first} + 1, capacity)));
    write_u32(rdram, queue + field::valid_count,
              static_cast<std::uint32_t>(read_s32(rdram, queue + field::valid_count) - 1));
    // One freed slot can serve one sender, so a single waiter is woken; it checks for room again
    // itself.
    wake_one(rdram, queue + field::senders);
    return true;
}

std::int32_t send_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message,
                          std::uint32_t flag) {
    return put(rdram, queue, message, false, flag);
}

std::int32_t jam_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message,
                         std::uint32_t flag) {
    return put(rdram, queue, message, true, flag);
}

std::int32_t receive_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t address,
                             std::uint32_t flag) {
    // External messages are taken in first, so that one already posted can satisfy even a receive
    // that does not block.
    dequeue_external_messages(rdram);
    const bool ok = dequeue_guest_message(rdram, queue, address, flag == message_block);
    threads::check_running_queue(rdram);
    return ok ? 0 : -1;
}

} // namespace drovik
