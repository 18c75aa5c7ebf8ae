// Byte order of a console ROM dump (.z64, .v64, .n64) and its conversion to the
// big-endian .z64 order. ROM identification and ROM selection share this one
// detector, so both accept and reject exactly the same files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zanth {

// The XOR mask that turns a byte position of the file into its position in the
// big-endian image: 0 for .z64 (80 37 12 40), 1 for .v64 (37 80 40 12, 16-bit
// halves swapped), 3 for .n64 (40 12 37 80, 32-bit words reversed), -1 for anything
// else. All four bytes of the header's first word must match: a file that only
// starts like a ROM is not one.
int detect_byte_order(std::span<const uint8_t> first_bytes);

// Pads `image` with zero bytes to a multiple of 4, then moves the byte at position
// k of every 4-byte group to position k XOR `mask`.
void to_big_endian(std::vector<uint8_t>& image, int mask);

// The same for whole 4-byte groups in place; a last group of fewer than 4 bytes is left alone.
void to_big_endian(std::span<uint8_t> groups, int mask);

} // namespace zanth
