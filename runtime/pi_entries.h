// The console library's parallel-interface routines as the runtime replaces them, in the
// translated-function convention. osCartRomInit_vexil, osCreatePiManager_vexil and
// osEPiRawStartDma_vexil are host table entries; the others are offered for code that names them.
#pragma once

#include "vexil/context.h"

#include <cstdint>

namespace vexil {

// Where the runtime keeps the PI handle records (the console library's layout) in guest memory.
inline constexpr std::uint32_t cartridge_handle_address = 0x8080'0000u;
inline constexpr std::uint32_t drive_rom_handle_address = 0x8080'005Cu;

// Fills the cartridge handle; v0 = its address.
void osCartRomInit_vexil(std::uint8_t* rdram, vexil_context* ctx);
// Fills the drive ROM handle; v0 = its address.
void osDriveRomInit_vexil(std::uint8_t* rdram, vexil_context* ctx);
// Nothing to do: DMA is synchronous on the host.
void osCreatePiManager_vexil(std::uint8_t* rdram, vexil_context* ctx);
// Raw DMA is reached only through misnamed library code: both end the process with status 1.
void osPiRawStartDma_vexil(std::uint8_t* rdram, vexil_context* ctx);
void osEPiRawStartDma_vexil(std::uint8_t* rdram, vexil_context* ctx);
// a2 = direction, a3 = cartridge address, sp+0x10 = guest address, sp+0x14 = size, sp+0x18 = queue.
void osPiStartDma_vexil(std::uint8_t* rdram, vexil_context* ctx);
// a0 = PI handle, a1 = I/O message record, a2 = direction.
void osEPiStartDma_vexil(std::uint8_t* rdram, vexil_context* ctx);
// a0 = PI handle, a1 = device address, a2 = guest address of the word that receives the ROM word.
void osEPiReadIo_vexil(std::uint8_t* rdram, vexil_context* ctx);

} // namespace vexil
