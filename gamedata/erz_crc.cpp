// CRC-16/ARC of the packed and unpacked chunk data.
#include "gamedata/erz.h"

#include <array>

namespace zanth::erz {

namespace {

constexpr std::array<uint16_t, 256> make_table() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
        table[i] = static_cast<uint16_t>(value);
    }
    return table;
}

// Built at compile time, so two first calls on different threads cannot race on it.
constexpr std::array<uint16_t, 256> crc_table = make_table();

} // namespace

uint16_t crc16(const uint8_t* data, size_t length) {
    unsigned crc = 0;
    for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ crc_table[(crc ^ data[i]) & 0xFF];
    return static_cast<uint16_t>(crc);
}

} // namespace zanth::erz
