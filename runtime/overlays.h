// The game library's sections: the main code image and the overlays the game loads at run time. The
// library describes them in a table of section records; loading a section at a guest address enters
// its functions in the function map (runtime/function_lookup.h) and records the address in
// `section_addresses`, through which translated code finds where each section currently lies.
//
// The tables are filled before guest threads run; afterwards only the guest thread that holds the
// processor loads, unloads and looks up, so they take no lock.
#pragma once

#include "runtime/patch_sections.h"
#include "vexil/section_table.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace vexil::overlays {

// The library's section records (sorted in place by init_sections) and the length of
// `section_addresses`, which every record's `index` must stay below.
struct SectionTable {
    vexil_section_record* records = nullptr;
    std::size_t count = 0;
    std::size_t total = 0;
};

// Overlay number n names the section at position positions[n] of the sorted table.
struct OverlayTable {
    const std::uint32_t* positions = nullptr;
    std::size_t length = 0;
};

// Keeps both references (nothing is copied) and sizes `section_addresses`. Once, before the runtime
// starts.
void register_sections(SectionTable sections, OverlayTable overlays);

// Checks the registered tables (a damaged table ends the process with status 1), clears the function
// map, sorts the records by ROM address, points every section's slot at its home address, fills the
// section ROM map and loads the patch sections.
void init_sections();

// Loads every section lying wholly inside [rom, rom + length) at guest_address + (its rom - rom).
void load_sections(std::uint32_t rom, std::uint32_t guest_address, std::uint32_t length);
// Enters the functions of the section at `position` at `guest_address`.
void load_section(std::size_t position, std::uint32_t guest_address);
// Unloads every loaded section inside [guest_address, guest_address + length); one that only partly
// lies inside ends the process with status 1.
void unload_sections(std::uint32_t guest_address, std::uint32_t length);
// The same by overlay number; a section loaded away from home is unloaded before it is loaded again.
void load_overlay(std::size_t overlay, std::uint32_t guest_address);
void unload_overlay(std::size_t overlay);

// One guest address per section slot: where that section lies now. Stable from register_sections on,
// so the game library may keep the pointer.
std::uint32_t* section_addresses();
std::size_t section_address_count();

// From a section's `rom` to its position; for a shared `rom` the later position wins.
using SectionRomMap = std::unordered_map<std::uint32_t, std::size_t>;
const SectionRomMap& get_section_rom_map();
// The home address of the section at `position`; a position outside the table ends the process.
std::uint32_t get_section_ram(std::size_t position);
// The section's relocation records and their count, or (null, 0) for a position outside the table.
std::pair<const void*, std::uint64_t> get_section_relocs(std::size_t position);

} // namespace vexil::overlays
