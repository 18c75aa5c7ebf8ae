// Encoder for the packed chunk container, for test data and the demo ROM kit: it
// writes what zanth::erz::unpack reads back, not what the game's own packer wrote.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zanth::erz {

// A complete container ("ERZ" magic, sizes and both CRCs) of data packed with method
// 1 or 2. Throws std::invalid_argument for another method and std::length_error for
// data of 4 GiB or more.
std::vector<uint8_t> pack(std::span<const uint8_t> data, int method);

} // namespace zanth::erz
