// How command handlers read a display-list command: the w[s:n] fields of its two words and the words
// of the commands right after it.
#pragma once

#include "lumara/dl/gbi.h"

#include <cstdint>

namespace Lumara {

// The unsigned field of `bits` bits (1 to 31) starting at bit `shift`.
constexpr uint32_t gbiField(uint32_t word, uint32_t shift, uint32_t bits) {
    return (word >> shift) & ((1u << bits) - 1u);
}

// A word's upper and lower halves as the signed values commands carry in them.
constexpr int16_t gbiHigh16(uint32_t word) {
    return static_cast<int16_t>(word >> 16);
}
constexpr int16_t gbiLow16(uint32_t word) {
    return static_cast<int16_t>(word & 0xFFFF);
}

// The low byte of a field, as the handlers pass small indices and counts on.
constexpr uint8_t gbiByte(uint32_t value) {
    return static_cast<uint8_t>(value);
}

// The command `ahead` commands after the cursor (0: the command itself).
inline const DisplayList& gbiCommand(DisplayList** cursor, uint32_t ahead = 0) {
    return (*cursor)[ahead];
}

// Moves the cursor onto the last of `count` following commands that the handler consumed, so that
// the walk goes on after them.
inline void gbiConsume(DisplayList** cursor, uint32_t count) {
    *cursor += count;
}

} // namespace Lumara
