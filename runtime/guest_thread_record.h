// The fields of the console library's thread record that the scheduler reads and writes, in guest memory.
#pragma once

#include "runtime/guest_memory.h"

#include <cstdint>
#include <cstring>

namespace drovik {

struct UltraThreadContext;

namespace thread_record {

inline constexpr std::uint32_t next = 0x00;
inline constexpr std::uint32_t priority = 0x04;
inline constexpr std::uint32_t queue = 0x08;
inline constexpr std::uint32_t state = 0x10;
inline constexpr std::uint32_t id = 0x14;
inline constexpr std::uint32_t context = 0x20;
inline constexpr std::uint32_t initial_sp = 0x28;

inline std::uint32_t get_next(const std::uint8_t* rdram, std::uint32_t t) {
    return vexil::guest::read_u32(rdram, t + next);
}
inline void set_next(std::uint8_t* rdram, std::uint32_t t, std::uint32_t value) {
    vexil::guest::write_u32(rdram, t + next, value);
}
inline std::int32_t get_priority(const std::uint8_t* rdram, std::uint32_t t) {
    return vexil::guest::read_s32(rdram, t + priority);
}
inline void set_priority(std::uint8_t* rdram, std::uint32_t t, std::int32_t value) {
    vexil::guest::write_u32(rdram, t + priority, static_cast<std::uint32_t>(value));
}
inline std::uint32_t get_queue(const std::uint8_t* rdram, std::uint32_t t) {
    return vexil::guest::read_u32(rdram, t + queue);
}
inline void set_queue(std::uint8_t* rdram, std::uint32_t t, std::uint32_t value) {
    vexil::guest::write_u32(rdram, t + queue, value);
}
inline std::uint16_t get_state(const std::uint8_t* rdram, std::uint32_t t) {
    return vexil::guest::read_u16(rdram, t + state);
}
inline void set_state(std::uint8_t* rdram, std::uint32_t t, std::uint16_t value) {
    vexil::guest::write_u16(rdram, t + state, value);
}
inline std::int32_t get_id(const std::uint8_t* rdram, std::uint32_t t) {
    return vexil::guest::read_s32(rdram, t + id);
}

// The host pointer lives in two guest words as one host-order 64-bit value.
inline UltraThreadContext* get_context(const std::uint8_t* rdram, std::uint32_t t) {
    UltraThreadContext* value;
    std::memcpy(&value, rdram + vexil::guest::offset(t + context), sizeof value);
    return value;
}
inline void set_context(std::uint8_t* rdram, std::uint32_t t, UltraThreadContext* value) {
    std::memcpy(rdram + vexil::guest::offset(t + context), &value, sizeof value);
}

} // namespace thread_record
} // namespace drovik
