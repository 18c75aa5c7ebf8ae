// The game library's audio entry, defined in game_rsp.cpp and named in the library's descriptor.
#pragma once

#include <cstdint>

// Runs the audio microcode over a copy of `image` (the host's RSP data memory, 4 KiB) and copies the
// data memory back: (guest memory base, the task's microcode address, the image) -> exit reason.
uint32_t zanth_game_audio_entry(uint8_t* rdram, uint32_t microcode_address, uint8_t* image);
