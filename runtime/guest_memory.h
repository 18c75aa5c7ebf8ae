// Guest memory: the console's address space as the host holds it, and the one addressing rule every
// reader and writer of game data uses.
//
// `rdram` is the start of a 4 GiB reservation and stands for guest address 0x80000000. Guest
// 0x80000000-0x9FFFFFFF are readable and writable; every other guest address lands somewhere else in
// the reservation and faults. Memory holds the console's big-endian 32-bit words in host order, so a
// byte lives at its address XOR 3 and a 16-bit value at its address XOR 2.
#pragma once

#include <cstdint>
#include <cstring>

namespace vexil {

inline constexpr std::uint64_t guest_reservation_size = 0x1'0000'0000ull;
inline constexpr std::uint64_t guest_writable_size = 0x2000'0000ull;
// Reserved before the start and past the end and never opened: an access of several bytes that starts at
// the very top of the guest address space, and a translated access whose base register and 16-bit offset
// cross 0x80000000 (it adds them in 64 bits), run into a guard and fault, instead of reaching whatever the
// host mapped there.
inline constexpr std::uint64_t guest_guard_size = 0x1'0000ull;

// Reserves the guest address space (and the guards around it) and opens its first 512 MiB. On failure
// nothing stays reserved and the result is null.
std::uint8_t* reserve_guest_memory();

// Returns the reservation made by reserve_guest_memory.
bool release_guest_memory(std::uint8_t* rdram);

namespace guest {

// Offset from `rdram` of a guest address. Only the low 32 bits count, so both the sign-extended
// register form and the plain 32-bit form give the same place, always inside the reservation.
constexpr std::uint32_t offset(std::uint64_t address) {
    return static_cast<std::uint32_t>(address) ^ 0x8000'0000u;
}

inline std::uint8_t read_u8(const std::uint8_t* rdram, std::uint64_t address) {
    return rdram[offset(address) ^ 3u];
}
inline std::int8_t read_s8(const std::uint8_t* rdram, std::uint64_t address) {
    return static_cast<std::int8_t>(read_u8(rdram, address));
}
inline void write_u8(std::uint8_t* rdram, std::uint64_t address, std::uint8_t value) {
    rdram[offset(address) ^ 3u] = value;
}

inline std::uint16_t read_u16(const std::uint8_t* rdram, std::uint64_t address) {
    std::uint16_t value;
    std::memcpy(&value, rdram + (offset(address) ^ 2u), sizeof value);
    return value;
}
inline std::int16_t read_s16(const std::uint8_t* rdram, std::uint64_t address) {
    return static_cast<std::int16_t>(read_u16(rdram, address));
}
inline void write_u16(std::uint8_t* rdram, std::uint64_t address, std::uint16_t value) {
    std::memcpy(rdram + (offset(address) ^ 2u), &value, sizeof value);
}

inline std::uint32_t read_u32(const std::uint8_t* rdram, std::uint64_t address) {
    std::uint32_t value;
    std::memcpy(&value, rdram + offset(address), sizeof value);
    return value;
}
inline std::int32_t read_s32(const std::uint8_t* rdram, std::uint64_t address) {
    return static_cast<std::int32_t>(read_u32(rdram, address));
}
inline void write_u32(std::uint8_t* rdram, std::uint64_t address, std::uint32_t value) {
    std::memcpy(rdram + offset(address), &value, sizeof value);
}

// A 64-bit value is two consecutive words, the high word first, as on the big-endian console.
inline std::uint64_t read_u64(const std::uint8_t* rdram, std::uint64_t address) {
    return (std::uint64_t{read_u32(rdram, address)} << 32) | read_u32(rdram, address + 4);
}
inline void write_u64(std::uint8_t* rdram, std::uint64_t address, std::uint64_t value) {
    write_u32(rdram, address, static_cast<std::uint32_t>(value >> 32));
    write_u32(rdram, address + 4, static_cast<std::uint32_t>(value));
}

} // namespace guest
} // namespace vexil
