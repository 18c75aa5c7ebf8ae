// The game's timers: osSetTimer and osStopTimer push actions to the Timer Thread, which keeps the active
// timers ordered by due count and posts each timer's message as an external message when it falls due.
#pragma once

#include <cstdint>

namespace drovik::timer {

// Fields of the console library's timer record that the runtime owns after osSetTimer. The 64-bit
// fields are host 64-bit values: the word at the lower address holds the low half.
namespace timer_record {
inline constexpr std::uint32_t interval = 0x08;
inline constexpr std::uint32_t due = 0x10;
inline constexpr std::uint32_t queue = 0x18;
inline constexpr std::uint32_t message = 0x1C;
} // namespace timer_record

// osSetTimer: due = now + countdown (now + interval when countdown is 0). Setting a timer that is still
// active re-arms it with the new values. Returns 0.
std::int32_t set_timer(std::uint8_t* rdram, std::uint32_t timer, std::uint64_t countdown,
                       std::uint64_t interval, std::uint32_t queue, std::uint32_t message);
// osStopTimer: the timer does not fire again; a timer that is not active stays as it is. Returns 0.
std::int32_t stop_timer(std::uint32_t timer);

// Starts the "Timer Thread" once; it runs until the process ends.
void start_thread(std::uint8_t* rdram);

// Read a timer record's 64-bit fields as the runtime stores them.
std::uint64_t read_host_u64(const std::uint8_t* rdram, std::uint32_t address);

} // namespace drovik::timer

namespace drovik {
// Sleeps the calling host thread.
void sleep_milliseconds(std::uint32_t milliseconds);
} // namespace drovik
