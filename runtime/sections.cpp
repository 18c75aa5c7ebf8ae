/*
 * Tracks where the game library's sections lie in guest memory and which function belongs to each
 * loaded guest address. register_sections stores the library's tables, then init_sections checks
 * them, sorts the records by ROM address and fills the address slots and the ROM map; the later
 * calls rely on that order. Loading maps a section's functions, appends to the loaded list and
 * points the section's slot at its new address, and unload_entry reverses this. A position is an
 * index into the sorted table, while a record's index names its slot in the address array, so the
 * two must not be mixed.
 */
#include "runtime/error_handling.h"
#include "runtime/overlays_state.h"
#include "runtime/patch_sections.h"
#include "runtime/trap_exit.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace vexil::overlays {

namespace detail {

// Allocated on first use and never freed, so the tables stay usable while static objects are
// destroyed at the end of the process.
SectionState& state() {
    static SectionState& instance = *new SectionState;
    return instance;
}

// Callers count on this not returning: record_at, for one, goes straight on to index the table.
// The line reported is the one in here, so the function name is what tells the callers apart.
void damaged_library(const char* function, const char* text) {
    const std::string message = std::string("The game library is damaged: ") + text;
    drovik::error_handling::message_box(message.c_str());
    drovik::error_handling::exit_with_status("runtime/sections", __LINE__, function, 1);
}

} // namespace detail

namespace {

using detail::SectionState;
using detail::state;

const vexil_section_record& record_at(std::size_t position, const char* function) {
    const SectionTable& table = state().table;
    if (position >= table.count) {
        const std::string text = "section position " + std::to_string(position) +
                                 " is outside its table of " + std::to_string(table.count) + " sections.";
        detail::damaged_library(function, text.c_str());
    }
    return table.records[position];
}

// Everything later steps index with comes from the library: check it before anything is written.
void check_tables() {
    // Runs before the sort, which is enough because only ranges and null pointers are checked, and
    // these hold in whatever order the records stand.
    const SectionState& s = state();
    if (s.table.records == nullptr && s.table.count != 0) {
        detail::damaged_library("vexil::overlays::init_sections", "the section table is missing.");
    }
    for (std::size_t p = 0; p < s.table.count; ++p) {
        const vexil_section_record& record = s.table.records[p];
        // The slot is checked against total, the size of the address array, and not against count,
        // the number of records.
        if (record.index >= s.table.total) {
            char text[128];
            std::snprintf(text, sizeof text, "the section at ROM 0x%08X names slot %" PRIu64 " of %zu.",
                          record.rom, record.index, s.table.total);
            detail::damaged_library("vexil::overlays::init_sections", text);
        }
        // A null pointer is accepted together with a count of 0, since the loops over the
        // functions then never read it.
        if (record.functions == nullptr && record.function_count != 0) {
            detail::damaged_library("vexil::overlays::init_sections",
                                    "a section's function records are missing.");
        }
    }
    if (s.overlays.positions == nullptr && s.overlays.length != 0) {
        detail::damaged_library("vexil::overlays::init_sections", "the overlay table is missing.");
    }
    for (std::size_t n = 0; n < s.overlays.length; ++n) {
        if (s.overlays.positions[n] >= s.table.count) {
            const std::string text = "overlay " + std::to_string(n) + " names section position " +
                                     std::to_string(s.overlays.positions[n]) + " of " +
                                     std::to_string(s.table.count) + ".";
            detail::damaged_library("vexil::overlays::init_sections", text.c_str());
        }
    }
}

std::size_t overlay_position(std::size_t overlay, const char* function) {
    const OverlayTable& overlays = state().overlays;
    if (overlay >= overlays.length) {
        const std::string text = "overlay " + std::to_string(overlay) + " is outside its table of " +
                                 std::to_string(overlays.length) + " overlays.";
        detail::damaged_library(function, text.c_str());
    }
    return overlays.positions[overlay];
}

// Removes one entry of the loaded list: its functions leave the map and its slot goes back home.
void unload_entry(std::vector<detail::LoadedSection>::iterator entry) {
    SectionState& s = state();
    const vexil_section_record& record = s.table.records[entry->position];
    for (std::uint64_t f = 0; f < record.function_count; ++f) {
        // The keys are rebuilt from the address the section was loaded at, so this must come
        // before the entry is erased below.
        s.functions.erase(entry->address + record.functions[f].offset);
    }
    s.addresses[record.index] = record.ram;
    s.loaded.erase(entry);
}

} // namespace

void register_sections(SectionTable sections, OverlayTable overlays) {
    SectionState& s = state();
    s.table = sections;
    s.overlays = overlays;
    // May move the array, so a pointer taken from section_addresses before this call must be
    // fetched again.
    s.addresses.assign(sections.total, 0);
}

void init_sections() {
    check_tables();
    SectionState& s = state();
    s.functions.clear();
    // Overwrites the slots in place, which keeps pointers from section_addresses valid. Slots that
    // no record names stay 0.
    std::fill(s.addresses.begin(), s.addresses.end(), 0u);
    // Sorts the library's own array, not a copy. From here on positions, those in the overlay
    // table included, refer to this order, and the binary search in load_sections depends on it.
    std::sort(s.table.records, s.table.records + s.table.count,
              [](const vexil_section_record& a, const vexil_section_record& b) { return a.rom < b.rom; });
    s.rom_map.clear();
    for (std::size_t p = 0; p < s.table.count; ++p) {
        const vexil_section_record& record = s.table.records[p];
        s.addresses[record.index] = record.ram;
        // When two records share a ROM address, the one at the higher position stays in the map.
        s.rom_map[record.rom] = p;
    }
    load_patch_sections();
}

void load_sections(std::uint32_t rom, std::uint32_t guest_address, std::uint32_t length) {
    const SectionTable& table = state().table;
    // Summed in 64 bits, so that a range reaching the top of the 32-bit space does not wrap to a
    // small end.
    const std::uint64_t end = std::uint64_t{rom} + length;
    // Finds the first section starting at or after rom; one that starts earlier is skipped even if
    // it reaches into the range.
    const vexil_section_record* first = std::lower_bound(
        table.records, table.records + table.count, rom,
        [](const vexil_section_record& record, std::uint32_t value) { return record.rom < value; });
    for (const vexil_section_record* record = first; record != table.records + table.count; ++record) {
        // Stops at the first section that does not fit whole. With rom 0x1000 and length 0x300 the
        // end is 0x1300: a section at 0x1100 of size 0x100 ends at 0x1200 and is loaded 0x100 past
        // guest_address, while one at 0x1280 of the same size ends the loop.
        if (std::uint64_t{record->rom} + record->size > end) break;
        load_section(static_cast<std::size_t>(record - table.records), guest_address + (record->rom - rom));
    }
}

void load_section(std::size_t position, std::uint32_t guest_address) {
    const vexil_section_record& record = record_at(position, "vexil::overlays::load_section");
    SectionState& s = state();
    for (std::uint64_t f = 0; f < record.function_count; ++f) {
        s.functions[guest_address + record.functions[f].offset] = record.functions[f].function;
    }
    s.loaded.push_back({guest_address, position});
    s.addresses[record.index] = guest_address;
}

void unload_sections(std::uint32_t guest_address, std::uint32_t length) {
    SectionState& s = state();
    const std::uint64_t start = guest_address;
    const std::uint64_t end = start + length;
    for (auto entry = s.loaded.begin(); entry != s.loaded.end();) {
        const vexil_section_record& record = s.table.records[entry->position];
        const std::uint64_t loaded_start = entry->address;
        const std::uint64_t loaded_end = loaded_start + record.size;
        // Both ranges exclude their end, so a section that only touches the range is kept: one at
        // 0x80100000 of size 0x1000 survives an unload starting at 0x80101000.
        if (loaded_end <= start || end <= loaded_start) {
            ++entry;
            continue;
        }
        if (loaded_start < start || loaded_end > end) {
            std::fprintf(stderr,
                         "Cannot partially unload section\n  rom: 0x%08X size: 0x%08X loaded_addr: 0x%08X\n  "
                         "unloaded_ram: 0x%08X unloaded_size : 0x%08X\n",
                         record.rom, record.size, entry->address, guest_address, length);
            trap_exit();
        }
        // Erasing from the vector invalidates the iterator, so the place is kept as an offset; the
        // next entry has moved into it.
        const auto offset = entry - s.loaded.begin();
        unload_entry(entry);
        entry = s.loaded.begin() + offset;
    }
}

void load_overlay(std::size_t overlay, std::uint32_t guest_address) {
    const std::size_t position = overlay_position(overlay, "vexil::overlays::load_overlay");
    const vexil_section_record& record = record_at(position, "vexil::overlays::load_overlay");
    // A slot that differs from the record's ram address is taken as a copy loaded elsewhere, which
    // is removed first. If the list holds none, unload_overlay changes nothing.
    if (state().addresses[record.index] != record.ram) unload_overlay(overlay);
    load_section(position, guest_address);
}

void unload_overlay(std::size_t overlay) {
    const std::size_t position = overlay_position(overlay, "vexil::overlays::unload_overlay");
    SectionState& s = state();
    const auto entry =
        std::find_if(s.loaded.begin(), s.loaded.end(),
                     [&](const detail::LoadedSection& loaded) { return loaded.position == position; });
    if (entry != s.loaded.end()) unload_entry(entry);
}

std::uint32_t* section_addresses() {
    return state().addresses.data();
}

std::size_t section_address_count() {
    return state().addresses.size();
}

const SectionRomMap& get_section_rom_map() {
    return state().rom_map;
}

std::uint32_t get_section_ram(std::size_t position) {
    return record_at(position, "vexil::overlays::get_section_ram").ram;
}

std::pair<const void*, std::uint64_t> get_section_relocs(std::size_t position) {
    const SectionTable& table = state().table;
    // Unlike get_section_ram, which ends the process on a bad position, this answers with an empty
    // list.
    if (position >= table.count) return {nullptr, 0};
    return {table.records[position].relocations, table.records[position].relocation_count};
}

} // namespace vexil::overlays
