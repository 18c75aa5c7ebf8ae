// The game library's sections: where each lies in guest memory and the patch data written at boot.
#pragma once

#include <cstdint>

namespace vexil::overlays {

void init_sections();
// Loads every section that lies wholly inside [rom, rom + length) at guest_address + (its rom - rom).
void load_sections(std::uint32_t rom, std::uint32_t guest_address, std::uint32_t length);
// Copies the patch data to guest memory from `guest_address` on.
void write_patch_data(std::uint8_t* rdram, std::uint32_t guest_address);

} // namespace vexil::overlays
