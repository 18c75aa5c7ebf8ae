// The game's Controller Pak file-system calls (host table entries 40-48), served from the images of
// runtime/controller_pak_store.h. Each takes the guest-memory base and the register file and leaves
// its result code in r2.
#pragma once

#include "vexil/context.h"

#include <cstdint>

namespace zanth::pak {

// Result codes of the calls.
inline constexpr std::int32_t result_ok = 0;
inline constexpr std::int32_t result_no_pak = 1;
inline constexpr std::int32_t result_invalid = 5;
inline constexpr std::int32_t result_no_space = 7;
inline constexpr std::int32_t result_directory_full = 8;
inline constexpr std::int32_t result_exists = 9;

void osPfsAllocateFile_vexil(std::uint8_t* rdram, vexil_context* ctx);
void osPfsDeleteFile_vexil(std::uint8_t* rdram, vexil_context* ctx);
void osPfsFileState_vexil(std::uint8_t* rdram, vexil_context* ctx);
void osPfsFindFile_vexil(std::uint8_t* rdram, vexil_context* ctx);
void osPfsFreeBlocks_vexil(std::uint8_t* rdram, vexil_context* ctx);
void osPfsInitPak_vexil(std::uint8_t* rdram, vexil_context* ctx);
void osPfsIsPlug_vexil(std::uint8_t* rdram, vexil_context* ctx);
void osPfsNumFiles_vexil(std::uint8_t* rdram, vexil_context* ctx);
void osPfsReadWriteFile_vexil(std::uint8_t* rdram, vexil_context* ctx);

// Two presence checks on a guest pak record (a0): r2 = 0 when its channel has a pak, else 1.
void answer_presence_a(std::uint8_t* rdram, vexil_context* ctx);
void answer_presence_b(std::uint8_t* rdram, vexil_context* ctx);

// The pak's half of the controller query: after the console's query has filled the status array, sets
// the card bit (bit 0 of the status byte) of channels 0 and 1 when the channel has a pak and reported
// no error.
void add_card_bits(std::uint8_t* rdram, std::uint64_t status_array);

} // namespace zanth::pak
