// Queues of guest threads linked through their records' `next` words, highest priority first: the run
// queue (a host word) and the waiter lists inside guest message queues (guest head words).
// Only the guest thread that holds the processor touches them, so they take no lock.
#pragma once

#include <cstdint>

namespace drovik {

// The queue id of the run queue; any other id is the guest address of a head word, 0 meaning none.
inline constexpr std::uint32_t run_queue = 0xFFFF'FFFFu;

// Links t in front of the first thread of lower or equal priority: among equals, the latest comes first.
void thread_queue_insert(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t t);
// Unlinks and returns the head (the queue must not be empty); its `queue` becomes 0.
std::uint32_t thread_queue_pop(std::uint8_t* rdram, std::uint32_t queue);
// Unlinks t when it is in the queue; false for queue 0 or when t is not in it.
bool thread_queue_remove(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t t);
bool thread_queue_empty(const std::uint8_t* rdram, std::uint32_t queue);
// The head, 0 when the queue is empty.
std::uint32_t thread_queue_peek(const std::uint8_t* rdram, std::uint32_t queue);

} // namespace drovik
