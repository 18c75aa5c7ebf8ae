// Turning a guest address into the host function of the translated code that lies there: the function
// map that loading sections fills, and lookups by section for the mod system.
#pragma once

#include "vexil/section_table.h"

#include <cstdint>

namespace vexil {

// Host table entry 101, called by translated code for indirect calls and by the host's game hooks.
// An address without a function prints "Failed to find function at 0x%08X" on standard error and ends
// the process with status 1.
vexil_host_function_t get_function(std::int32_t guest_address);

} // namespace vexil

namespace vexil::overlays {

// Enters or replaces one entry of the function map (the mod system installs replacements with it).
void set_function_at(std::uint32_t guest_address, vexil_host_function_t function);

// The first function record of the section at `position` with this offset from the section's start.
// False for a position outside the table, an offset past the section's size or no such record.
bool find_section_function(std::uint16_t position, std::uint32_t offset, vexil_function_record& out);

// The host function of find_section_function, or for position 0xFFFE and an offset between 0x8F000000
// and 0x8FFFFFFF the manual patch symbol at that address; null when there is none.
vexil_host_function_t get_function_in_section(std::uint16_t position, std::uint32_t offset);

// get_function_in_section for the section whose `rom` is given, at a guest address relative to the
// section's home; null for an unknown `rom`.
vexil_host_function_t get_function_by_section_rom(std::uint32_t rom, std::uint32_t guest_address);

} // namespace vexil::overlays
