#include "runtime/external_messages.h"

#include "runtime/lightweight_semaphore.h"
#include "runtime/message_queue.h"

#include <atomic>
#include <concurrentqueue/concurrentqueue.h>
#include <vector>

namespace drovik {

namespace {

// Never destroyed: host threads may post while the process ends.
moodycamel::ConcurrentQueue<QueuedMessage>& external_queue = *new moodycamel::ConcurrentQueue<QueuedMessage>;
// Counts the messages in external_queue.
LightweightSemaphore& external_count = *new LightweightSemaphore(0, queue_semaphore_spins);
std::atomic<std::uint32_t> requeue_bits{0};

void push(const QueuedMessage& message) {
    external_queue.enqueue(message);
    external_count.signal();
}

// Takes the message whose count the caller holds. Its enqueue happened before the count was signalled.
QueuedMessage take() {
    QueuedMessage message{};
    while (!external_queue.try_dequeue(message)) {
    }
    return message;
}

// False when the message found its queue full. Messages for queue 0 reach no queue and are dropped.
bool deliver(std::uint8_t* rdram, const QueuedMessage& message) {
    if (message.queue == 0) {
        return true;
    }
    return enqueue_guest_message(rdram, message.queue, message.message, message.jam, false);
}

void deliver_or_requeue(std::uint8_t* rdram, const QueuedMessage& message) {
    if (!deliver(rdram, message) && message.requeue) {
        push(message);
    }
}

} // namespace

void set_message_requeue_flags(const bool* flags) {
    std::uint32_t bits = 0;
    for (std::uint32_t kind = 0; kind < message_kind_count; ++kind) {
        bits |= static_cast<std::uint32_t>(flags[kind]) << kind;
    }
    requeue_bits.store(bits, std::memory_order_release);
}

bool requeues(MessageKind kind) {
    return (requeue_bits.load(std::memory_order_acquire) >> static_cast<std::uint32_t>(kind) & 1u) != 0;
}

void enqueue_external_message(std::uint32_t queue, std::uint32_t message, bool jam, MessageKind kind) {
    if (queue == 0) {
        return;
    }
    push({queue, message, jam, requeues(kind)});
}

void enqueue_external_message_flagged(std::uint32_t queue, std::uint32_t message, bool jam, bool requeue) {
    push({queue, message, jam, requeue});
}

void dequeue_external_messages(std::uint8_t* rdram) {
    // Messages that found their queue full wait for the next delivery, so none is tried twice in one.
    std::vector<QueuedMessage> retry;
    while (external_count.tryWait()) {
        const QueuedMessage message = take();
        if (!deliver(rdram, message) && message.requeue) {
            retry.push_back(message);
        }
    }
    for (const QueuedMessage& message : retry) {
        push(message);
    }
}

void wait_for_external_message(std::uint8_t* rdram) {
    external_count.wait();
    deliver_or_requeue(rdram, take());
}

void wait_for_external_message_timeout(std::uint8_t* rdram, std::uint32_t milliseconds) {
    if (external_count.wait(std::int64_t{milliseconds} * 1000)) {
        deliver_or_requeue(rdram, take());
    }
}

} // namespace drovik
