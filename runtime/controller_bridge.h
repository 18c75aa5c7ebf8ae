// The game's controllers and Rumble Pak reaching the host's input callbacks: which ports answer and
// with what, the pads' buttons and sticks, and the rumble motor. Status and pak records are written
// in guest memory in the console library's layout.
#pragma once

#include "runtime/stick_gate.h"

#include <array>
#include <cstdint>

namespace drovik::input {

inline constexpr std::uint32_t max_controllers = 4;

// One port's answer to a read: its error is 0 when it answered, else 8 and the rest means nothing.
struct PadValue {
    std::uint16_t buttons = 0;
    StickPosition stick;
    std::uint8_t error = 0;
};

// Four controllers, then the query. Returns 0.
std::int32_t init(std::uint8_t* rdram, std::uint8_t& presence, std::uint32_t status_records);

// Fills one status record per port below the controller count; bit i of `presence` is set for each
// port with a device.
void query(std::uint8_t* rdram, std::uint8_t& presence, std::uint32_t status_records);
// The query without the presence bits.
void get_query(std::uint8_t* rdram, std::uint32_t status_records);

// Starts a status query; the serial interface's message tells the game it is done. Returns 0.
std::int32_t start_query();
// Lets the host poll its input, then starts a read in the same way. Returns 0.
std::int32_t start_read();

// Asks every port below the controller count for its pad; the others report no response.
void get_read_data(std::array<PadValue, max_controllers>& pads);

// The controller count becomes the low byte of `count`, at most 4. Returns 0.
std::int32_t set_channel_count(std::uint32_t count);
std::uint32_t channel_count();

// Prepares the pak record for the Rumble Pak at `channel` and returns the library's code for it.
std::int32_t motor_init(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t pak, std::uint32_t channel);
// Starts or stops the motor of an initialised Rumble Pak.
std::int32_t motor_set(std::uint8_t* rdram, std::uint32_t pak, bool on);

} // namespace drovik::input
