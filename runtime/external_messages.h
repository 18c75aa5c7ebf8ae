// External messages: how host threads (video, signal processor, timers, DMA, input) reach guest message
// queues. They post into one lock-free queue; the next guest thread to send, jam or receive, or the one
// idling in pause_self, delivers them.
#pragma once

#include <cstdint>

namespace drovik {

// Kinds of external messages; each kind's requeue flag says whether a message that finds its guest
// queue full is tried again at the next delivery.
enum class MessageKind : std::uint32_t { Timer = 0, SP = 1, SI = 2, AI = 3, VI = 4, PI = 5, DP = 6 };
inline constexpr std::uint32_t message_kind_count = 7;

struct QueuedMessage {
    std::uint32_t queue;
    std::uint32_t message;
    bool jam;
    bool requeue;
};

// Builds the requeue bit set from seven flags in kind order. Called once, before anything posts.
void set_message_requeue_flags(const bool* flags);
bool requeues(MessageKind kind);

// Posts a message for delivery; queue 0 (an event the game never registered) posts nothing.
void enqueue_external_message(std::uint32_t queue, std::uint32_t message, bool jam, MessageKind kind);
void enqueue_external_message_flagged(std::uint32_t queue, std::uint32_t message, bool jam, bool requeue);

// Delivers every message posted so far. Guest threads only.
void dequeue_external_messages(std::uint8_t* rdram);
// Waits for one message and delivers it; the timed form gives up after `milliseconds`.
void wait_for_external_message(std::uint8_t* rdram);
void wait_for_external_message_timeout(std::uint8_t* rdram, std::uint32_t milliseconds);

} // namespace drovik
