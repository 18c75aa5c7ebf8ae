// The console library's message queues: fixed rings of 32-bit messages in guest memory, with the guest
// threads waiting to receive or to send kept in two waiter lists inside the record.
#pragma once

#include <cstdint>

namespace drovik {

namespace message_queue_record {
inline constexpr std::uint32_t receivers = 0x00;
inline constexpr std::uint32_t senders = 0x04;
inline constexpr std::uint32_t valid_count = 0x08;
inline constexpr std::uint32_t first = 0x0C;
inline constexpr std::uint32_t capacity = 0x10;
inline constexpr std::uint32_t messages = 0x14;
} // namespace message_queue_record

// The console's OS_MESG_BLOCK; any other flag value does not block.
inline constexpr std::uint32_t message_block = 1;

// osCreateMesgQueue.
void create_message_queue(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t messages,
                          std::int32_t capacity);

// osSendMesg, osJamMesg and osRecvMesg: 0, or -1 when a non-blocking call found the queue full or empty.
// A send or jam from a host thread that is not a game thread is posted as an external message and
// reports 0. A receive into address 0 drops the message.
std::int32_t send_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message,
                          std::uint32_t flag);
std::int32_t jam_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, std::uint32_t flag);
std::int32_t receive_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t address,
                             std::uint32_t flag);

// The primitives, without delivery of external messages or a scheduler check. A queue of capacity 0 (or
// less) is always full and always empty. A woken waiter runs no sooner than the caller's scheduler check.
bool enqueue_guest_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool jam,
                           bool block);
bool dequeue_guest_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t address, bool block);

} // namespace drovik
