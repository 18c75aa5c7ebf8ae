/*
 * Holds the patch image and its section table, and answers questions about them by section
 * position. register_patch_data has to come first: until then the table is empty, so lookups
 * report nothing found and the loading steps do nothing. write_patch_data copies the image into
 * guest memory, while load_patch_sections enters the host functions at their guest addresses. The
 * remaining functions match patch functions against the base game's table or export them to mods
 * by name. The state has no lock, so registration must not overlap with readers.
 */
#include "runtime/patch_sections.h"

#include "runtime/function_lookup.h"
#include "runtime/guest_memory.h"
#include "runtime/guest_range.h"
#include "runtime/mod_exports.h"
#include "runtime/overlays_state.h"

#include <cstdio>
#include <vector>

namespace vexil::overlays {

namespace {

struct PatchState {
    // A copy of the registered bytes, whereas the section records below stay the caller's and must
    // outlive their use here.
    std::vector<std::uint8_t> data;
    const vexil_section_record* sections = nullptr;
    std::size_t count = 0;
    PatchSectionMap rom_map;
};

PatchState& patches() {
    static PatchState& instance = *new PatchState;
    return instance;
}

// The one bounds check for the position-based lookups: null for a position outside the table,
// which each caller turns into its own "not found" value.
const vexil_section_record* patch_section(std::size_t position) {
    const PatchState& p = patches();
    return position < p.count ? &p.sections[position] : nullptr;
}

} // namespace

void register_patch_data(const std::uint8_t* bytes, std::size_t byte_count,
                         const vexil_section_record* sections, std::size_t section_count) {
    PatchState& p = patches();
    p.data.assign(bytes, bytes + byte_count);
    p.sections = sections;
    // A null table counts as zero sections whatever count was passed, so the loops over p.count
    // never touch it.
    p.count = sections == nullptr ? 0 : section_count;
    p.rom_map.clear();
    for (std::size_t position = 0; position < p.count; ++position) {
        // When two sections share a ROM address the first position stays, unlike the base
        // sections' map, where the later one wins.
        p.rom_map.try_emplace(p.sections[position].rom, position);
    }
}

void write_patch_data(std::uint8_t* rdram, std::uint32_t guest_address) {
    const std::vector<std::uint8_t>& data = patches().data;
    const std::uint32_t count = clip_to_guest(guest_address, static_cast<std::uint32_t>(data.size()));
    if (count < data.size()) {
        std::fprintf(stderr, "[WARN] patch data of 0x%zX bytes at 0x%08X clipped to guest memory\n",
                     data.size(), guest_address);
    }
    for (std::uint32_t i = 0; i < count; ++i) guest::write_u8(rdram, guest_address + i, data[i]);
}

void load_patch_sections() {
    const PatchState& p = patches();
    for (std::size_t position = 0; position < p.count; ++position) {
        const vexil_section_record& record = p.sections[position];
        // A section may have no function table; the null test in the loop condition skips it
        // before any record is read.
        for (std::uint64_t f = 0; record.functions != nullptr && f < record.function_count; ++f) {
            // Offsets are relative to the section's start: ram 0x80400000 with offset 0x20 enters
            // the function at 0x80400020.
            set_function_at(record.ram + record.functions[f].offset, record.functions[f].function);
        }
    }
}

const PatchSectionMap& get_patch_section_map() {
    return patches().rom_map;
}

std::uint32_t get_patch_section_ram(std::size_t position) {
    const vexil_section_record* record = patch_section(position);
    // All ones marks a position outside the table, since 0 could be a real value.
    return record == nullptr ? 0xFFFF'FFFFu : record->ram;
}

std::uint32_t get_patch_section_rom(std::size_t position) {
    const vexil_section_record* record = patch_section(position);
    return record == nullptr ? 0xFFFF'FFFFu : record->rom;
}

// The result points into the registered table itself, so it lives only as long as those records
// do.
const vexil_function_record* get_patch_function(std::size_t position, std::size_t function_number) {
    const vexil_section_record* record = patch_section(position);
    if (record == nullptr || record->functions == nullptr || function_number >= record->function_count) {
        return nullptr;
    }
    return &record->functions[function_number];
}

// Searches for an exact start offset, so an address in the middle of a function finds nothing.
// `out` is written only when the result is true.
bool find_patch_section_function(std::size_t position, std::uint32_t offset, vexil_function_record& out) {
    const vexil_section_record* record = patch_section(position);
    if (record == nullptr || record->functions == nullptr) return false;
    for (std::uint64_t f = 0; f < record->function_count; ++f) {
        if (record->functions[f].offset == offset) {
            out = record->functions[f];
            return true;
        }
    }
    return false;
}

std::pair<const void*, std::uint64_t> get_patch_section_relocs(std::size_t position) {
    const vexil_section_record* record = patch_section(position);
    if (record == nullptr) return {nullptr, 0};
    return {record->relocations, record->relocation_count};
}

// A view of the stored copy, not a new one; registering patch data again invalidates it.
std::span<const std::uint8_t> get_patch_data() {
    return patches().data;
}

// Finds the host functions that appear in both tables, comparing function pointers rather than
// addresses. The first pass indexes the patch functions, the second walks the base records and
// keeps those that are in the index. If F is record 3 of patch section 1 and also stands in a base
// section, the result maps F to {1, 3}.
std::unordered_map<vexil_host_function_t, PatchFunctionPlace> get_patched_base_functions() {
    std::unordered_map<vexil_host_function_t, PatchFunctionPlace> patch_functions;
    const PatchState& p = patches();
    for (std::size_t position = 0; position < p.count; ++position) {
        const vexil_section_record& record = p.sections[position];
        for (std::uint64_t f = 0; record.functions != nullptr && f < record.function_count; ++f) {
            // A function listed in several patch places keeps the first, in section order and then
            // record order.
            patch_functions.try_emplace(record.functions[f].function, PatchFunctionPlace{position, f});
        }
    }
    std::unordered_map<vexil_host_function_t, PatchFunctionPlace> patched;
    const SectionTable& base = detail::state().table;
    for (std::size_t position = 0; position < base.count; ++position) {
        const vexil_section_record& record = base.records[position];
        for (std::uint64_t f = 0; record.functions != nullptr && f < record.function_count; ++f) {
            const auto found = patch_functions.find(record.functions[f].function);
            if (found != patch_functions.end()) patched.try_emplace(found->first, found->second);
        }
    }
    return patched;
}

void register_patch_exports(const PatchExport* list) {
    const PatchState& p = patches();
    // The list ends at an entry with a null name, so even an empty list needs that entry.
    for (const PatchExport* entry = list; entry->name != nullptr; ++entry) {
        vexil_host_function_t function = nullptr;
        // The break below leaves only the inner loop; the test on `function` ends the search
        // across sections.
        for (std::size_t position = 0; position < p.count && function == nullptr; ++position) {
            const vexil_section_record& record = p.sections[position];
            for (std::uint64_t f = 0; record.functions != nullptr && f < record.function_count; ++f) {
                if (record.ram + record.functions[f].offset == entry->guest_address) {
                    function = record.functions[f].function;
                    break;
                }
            }
        }
        if (function == nullptr) {
            std::fprintf(stderr, "[WARN] patch export %s names no patch function at 0x%08X\n", entry->name,
                         entry->guest_address);
            // A bad entry costs only its own export; the rest of the list is still registered.
            continue;
        }
        add_export(entry->name, function);
    }
}

} // namespace vexil::overlays
