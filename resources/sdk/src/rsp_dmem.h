// What the game library's signal-processor code shares: the data memory a task runs in and the audio
// microcode's entry. The library's RSP sources are compiled with -Ddmem=zanth_game_dmem, so the memory
// has a name of its own inside the library.
#pragma once

#include <cstdint>

// The RSP data memory, 4 KiB held as 32-bit words in host order (byte i at i XOR 3).
extern uint8_t dmem[0x1000];

// The audio microcode, run over `dmem`: (guest memory base, the task's microcode address) -> exit
// reason, 1 for a normal end. Written by the audio-microcode translator into n_aspMain.cpp.
uint32_t aspMain(uint8_t* rdram, uint32_t microcode_address);
