// The parallel interface's DMA: copies between guest memory and the cartridge (the ROM image or the
// SRAM save area), then tells the game through its message queue.
#pragma once

#include <cstdint>

namespace vexil {

// Physical address map: 0x10000000 and up is the cartridge ROM, 0x08000000-0x0FFFFFFF the SRAM save
// area, anything lower is unknown.
inline constexpr std::uint32_t pi_sram_base = 0x0800'0000u;

// Direction 0 reads from the cartridge into guest memory, any other value writes to the cartridge.
// Copies are clipped to the ROM image, the save buffer and writable guest memory with a warning.
// A finished copy posts message 0 to `queue` as a PI message; a copy from or to an unknown region only
// warns and posts nothing. A write to the ROM throws std::runtime_error("ROM DMA write unimplemented");
// an SRAM copy while the save type allows no SRAM ends the process with status 1.
void do_dma(std::uint8_t* rdram, std::uint32_t queue, std::uint64_t guest_address,
            std::uint32_t physical_address, std::uint32_t size, std::uint32_t direction);

} // namespace vexil
