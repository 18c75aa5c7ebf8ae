// Patch sections and patch data: code and bytes that a game library may add on top of the base game,
// written to guest 0x80801000 at every boot. The game this system runs registers none, so these tables
// stay empty and the patch data is empty; the mod system still asks them.
#pragma once

#include "vexil/section_table.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>

namespace vexil::overlays {

// Keeps a copy of the bytes and a reference to the patch section records; fills the patch-section ROM
// map (for a shared `rom` the first position wins).
void register_patch_data(const std::uint8_t* bytes, std::size_t byte_count,
                         const vexil_section_record* sections, std::size_t section_count);
// Copies the patch data to guest memory from `guest_address` on, in guest byte order, clipped to
// writable guest memory.
void write_patch_data(std::uint8_t* rdram, std::uint32_t guest_address);
// Enters every patch section's functions at its own home address.
void load_patch_sections();

using PatchSectionMap = std::unordered_map<std::uint32_t, std::size_t>;
const PatchSectionMap& get_patch_section_map();
// 0xFFFFFFFF for a position outside the table.
std::uint32_t get_patch_section_ram(std::size_t position);
std::uint32_t get_patch_section_rom(std::size_t position);
// The record, or null.
const vexil_function_record* get_patch_function(std::size_t position, std::size_t function_number);
bool find_patch_section_function(std::size_t position, std::uint32_t offset, vexil_function_record& out);
std::pair<const void*, std::uint64_t> get_patch_section_relocs(std::size_t position);
std::span<const std::uint8_t> get_patch_data();

struct PatchFunctionPlace {
    std::size_t position;
    std::size_t function_number;
};
// Every base-section function whose host function is also a patch-section function's, with where that
// patch function lies.
std::unordered_map<vexil_host_function_t, PatchFunctionPlace> get_patched_base_functions();

struct PatchExport {
    const char* name;
    std::uint32_t guest_address;
};
// For every entry of a list ended by a null name: exports the patch-section function at that address
// under the name. An address where no patch function lies exports nothing and is reported on standard
// error.
void register_patch_exports(const PatchExport* list);

} // namespace vexil::overlays
