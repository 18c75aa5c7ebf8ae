// The game's audio interface reaching the host's audio callbacks: the sample rate, the buffers its
// audio tasks produce, and how much is still queued.
#pragma once

#include <cstdint>

namespace drovik::audio {

// The rate becomes 48,000 Hz, and the host hears it.
void init();

// Tells the host the game's new rate, then keeps it.
void set_frequency(std::uint32_t hz);
std::uint32_t frequency();

// Hands the host a buffer of the game's: `size` bytes at guest `address`, as they lie in guest memory.
// A buffer shorter than one sample, or one that leaves guest memory, is dropped.
void queue_buffer(std::uint8_t* rdram, std::uint32_t address, std::uint32_t size);

// Bytes the game may count as still queued: what the host holds, less a lead of one video frame's
// worth of samples, so the game refills before the host runs dry.
std::uint32_t get_remaining();

} // namespace drovik::audio
