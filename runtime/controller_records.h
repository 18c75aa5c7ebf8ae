// The console library's controller records in guest memory, as the game lays them out: byte offsets
// within each record, and the codes the library uses.
#pragma once

#include <cstdint>

namespace drovik::input::records {

// Controller status record, one per port.
inline constexpr std::uint32_t status_size = 4;
inline constexpr std::uint32_t status_type = 0;   // 16 bits
inline constexpr std::uint32_t status_status = 2; // 8 bits: 1 = an accessory is plugged in
inline constexpr std::uint32_t status_error = 3;  // 8 bits

// Controller pad record, one per port.
inline constexpr std::uint32_t pad_size = 6;
inline constexpr std::uint32_t pad_buttons = 0; // 16 bits
inline constexpr std::uint32_t pad_stick_x = 2; // signed 8 bits
inline constexpr std::uint32_t pad_stick_y = 3; // signed 8 bits
inline constexpr std::uint32_t pad_error = 4;   // 8 bits

// The fields of the pak record that the Rumble Pak uses.
inline constexpr std::uint32_t pak_status = 0;            // 32 bits
inline constexpr std::uint32_t pak_queue = 4;             // 32 bits
inline constexpr std::uint32_t pak_channel = 8;           // 32 bits
inline constexpr std::uint32_t pak_active_bank = 0x65;    // 8 bits
inline constexpr std::uint32_t pak_motor_initialised = 8; // flag in the pak status

inline constexpr std::uint16_t type_standard_controller = 5;
inline constexpr std::uint8_t error_none = 0;
inline constexpr std::uint8_t error_no_response = 8;

// Results of the Rumble Pak calls.
inline constexpr std::int32_t pak_ok = 0;
inline constexpr std::int32_t pak_no_pak = 1;
inline constexpr std::int32_t pak_controller_failure = 4;
inline constexpr std::int32_t pak_not_initialised = 5;
inline constexpr std::int32_t pak_wrong_device = 11;

} // namespace drovik::input::records
