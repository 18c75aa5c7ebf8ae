#include "runtime/function_lookup.h"

#include "runtime/host_table.h"
#include "runtime/manual_patch_symbols.h"
#include "runtime/overlays_state.h"
#include "runtime/trap_exit.h"

#include <cstdio>

namespace vexil {

vexil_host_function_t get_function(std::int32_t guest_address) {
    const auto& functions = overlays::detail::state().functions;
    const auto found = functions.find(static_cast<std::uint32_t>(guest_address));
    if (found == functions.end()) {
        std::fprintf(stderr, "Failed to find function at 0x%08X\n",
                     static_cast<std::uint32_t>(guest_address));
        trap_exit();
    }
    return found->second;
}

namespace {
const bool function_lookup_bound = bind_host_function(&vexil_host_table::get_function, &get_function);
} // namespace

} // namespace vexil

namespace vexil::overlays {

namespace {
constexpr std::uint16_t manual_patch_section = 0xFFFE;
} // namespace

void set_function_at(std::uint32_t guest_address, vexil_host_function_t function) {
    detail::state().functions[guest_address] = function;
}

bool find_section_function(std::uint16_t position, std::uint32_t offset, vexil_function_record& out) {
    const SectionTable& table = detail::state().table;
    if (position >= table.count) return false;
    const vexil_section_record& record = table.records[position];
    if (offset >= record.size) return false;
    for (std::uint64_t f = 0; f < record.function_count; ++f) {
        if (record.functions[f].offset == offset) {
            out = record.functions[f];
            return true;
        }
    }
    return false;
}

vexil_host_function_t get_function_in_section(std::uint16_t position, std::uint32_t offset) {
    vexil_function_record record{};
    if (find_section_function(position, offset, record)) return record.function;
    if (position == manual_patch_section && is_manual_patch_address(offset)) {
        return find_manual_patch_symbol(offset);
    }
    return nullptr;
}

vexil_host_function_t get_function_by_section_rom(std::uint32_t rom, std::uint32_t guest_address) {
    const SectionRomMap& map = detail::state().rom_map;
    const auto found = map.find(rom);
    if (found == map.end()) return nullptr;
    const std::size_t position = found->second;
    return get_function_in_section(static_cast<std::uint16_t>(position),
                                   guest_address - detail::state().table.records[position].ram);
}

} // namespace vexil::overlays
