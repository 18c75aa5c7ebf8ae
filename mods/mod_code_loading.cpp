// The first step of a code mod's load: its symbol and section files parsed, its sections placed in
// guest memory one after the other, their data relocations applied, its events counted and its hooked
// points given slots.
#include "mods/mod_file_handle.h"
#include "mods/mod_manager.h"

#include "runtime/guest_memory.h"
#include "translator/mod_symbols.h"

#include <cstdint>
#include <span>
#include <string>

namespace vexil::mods {

namespace {

// Guest memory that mods' sections may fill ends here (the writable part of guest memory).
constexpr std::uint64_t placement_end = 0xA000'0000u;
// Room left after each placed section.
constexpr std::uint32_t section_gap = 1024;

std::uint64_t align_up_16(std::uint64_t value) {
    return (value + 15) & ~std::uint64_t{15};
}

// Every section's bytes inside the section file, and every relocation on a whole word of its section.
bool sections_fit(const N64Vexil::Context& context, std::size_t binary_size) {
    for (const N64Vexil::Section& section : context.sections) {
        if (std::uint64_t{section.rom_addr} + section.size > binary_size) return false;
        for (const N64Vexil::Relocation& reloc : section.relocs) {
            const std::uint64_t start = section.ram_addr;
            if (reloc.address < start || std::uint64_t{reloc.address} + 4 > start + section.size) return false;
        }
    }
    return true;
}

N64Vexil::SectionRomMap translator_rom_map(const overlays::SectionRomMap& runtime_map) {
    N64Vexil::SectionRomMap map;
    for (const auto& [rom, position] : runtime_map) map.emplace(rom, static_cast<std::uint16_t>(position));
    return map;
}

} // namespace

CodeModLoadError ModManager::load_mod_code(std::uint8_t* rdram, const overlays::SectionRomMap& section_rom_map,
                                           ModHandle& mod, std::uint32_t load_address, bool has_rom_view,
                                           std::uint32_t& bytes_used, std::string& detail) {
    PackageFileRead syms_read = PackageFileRead::Missing;
    PackageFileRead binary_read = PackageFileRead::Missing;
    std::vector<std::uint8_t> syms;
    std::vector<std::uint8_t> binary;
    if (const ModFileHandle* files = mod.manifest.file_handle.get(); files != nullptr) {
        syms = files->read_file("mod_syms.bin", syms_read);
        binary = files->read_file("mod_binary.bin", binary_read);
    }
    // A file that is there but cannot be read (damaged, too large, ...) is named with its fault, so that
    // the player is not told it is missing.
    if (syms_read != PackageFileRead::Ok && syms_read != PackageFileRead::Missing) {
        detail = package_file_problem("mod_syms.bin", syms_read);
        return CodeModLoadError::FailedToParseSyms;
    }
    if (binary_read != PackageFileRead::Ok && binary_read != PackageFileRead::Missing) {
        detail = package_file_problem("mod_binary.bin", binary_read);
        return CodeModLoadError::HasSymsButNoBinary;
    }
    const bool has_syms = syms_read == PackageFileRead::Ok;
    const bool has_binary = binary_read == PackageFileRead::Ok;
    if (has_syms && !has_binary) return CodeModLoadError::HasSymsButNoBinary;
    if (has_binary && !has_syms) return CodeModLoadError::HasBinaryButNoSyms;

    auto context = std::make_unique<N64Vexil::Context>();
    if (N64Vexil::load_mod_symbol_file(syms, binary, translator_rom_map(section_rom_map), *context) !=
        N64Vexil::ModSymbolsResult::ok) {
        return CodeModLoadError::FailedToParseSyms;
    }
    if (!context->hooks.empty() && !has_rom_view) return CodeModLoadError::HooksUnavailable;
    // Mod code reaches base-game sections that may lie anywhere an overlay was loaded.
    context->all_reference_sections_relocatable = true;
    {
        std::lock_guard lock(mod_state_mutex_);
        mod.translator_context = std::move(context);
        mod.exports_by_name.clear();
        mod.events_by_name.clear();
        mod.build_export_table();
        mod.build_event_table();
    }
    const N64Vexil::Context& ctx = *mod.translator_context;
    for (const std::string& dependency : ctx.dependencies) {
        if (dependency != "*" && dependency != "." && !mod.manifest.dependency_index.contains(dependency)) {
            return CodeModLoadError::MissingDependencyInManifest;
        }
    }
    if (!sections_fit(ctx, binary.size())) return CodeModLoadError::FailedToParseSyms;

    mod.section_load_addresses.assign(ctx.sections.size(), 0);
    std::uint64_t cursor = load_address;
    for (std::size_t i = 0; i < ctx.sections.size(); ++i) {
        const N64Vexil::Section& section = ctx.sections[i];
        if (section.fixed_address) {
            mod.section_load_addresses[i] = static_cast<std::int32_t>(section.ram_addr);
            continue;
        }
        const std::uint64_t end = cursor + section.size + section.bss_size;
        if (cursor < 0x8000'0000u || end > placement_end) return CodeModLoadError::FailedToParseSyms;
        for (std::uint32_t b = 0; b < section.size; ++b) {
            guest::write_u8(rdram, cursor + b, binary[section.rom_addr + b]);
        }
        for (std::uint32_t b = 0; b < section.bss_size; ++b) guest::write_u8(rdram, cursor + section.size + b, 0);
        mod.section_load_addresses[i] = static_cast<std::int32_t>(cursor);
        cursor = align_up_16(end) + section_gap;
    }

    for (std::size_t i = 0; i < ctx.sections.size(); ++i) {
        const N64Vexil::Section& section = ctx.sections[i];
        const std::uint32_t delta = static_cast<std::uint32_t>(mod.section_load_addresses[i]) - section.ram_addr;
        for (const N64Vexil::Relocation& reloc : section.relocs) {
            if (reloc.type != N64Vexil::reloc_mips_32 || reloc.reference_symbol) continue;
            if (reloc.target_section >= ctx.sections.size()) return CodeModLoadError::FailedToParseSyms;
            const std::uint32_t target_delta =
                static_cast<std::uint32_t>(mod.section_load_addresses[reloc.target_section]) -
                ctx.sections[reloc.target_section].ram_addr;
            const std::uint32_t address = reloc.address + delta;
            // A fixed-address section's words lie wherever the mod says: only guest memory will do.
            if (address < 0x8000'0000u || std::uint64_t{address} + 4 > placement_end) {
                return CodeModLoadError::FailedToParseSyms;
            }
            guest::write_u32(rdram, address, guest::read_u32(rdram, address) + target_delta);
        }
    }

    bytes_used = static_cast<std::uint32_t>(cursor - load_address);
    num_events_ += mod.event_count();
    for (const N64Vexil::FunctionHook& hook : ctx.hooks) {
        const HookPoint point{hook.base_section_vrom, hook.base_vram, (hook.flags & 1u) != 0};
        hook_slot_indices_.try_emplace(point, hook_slot_indices_.size());
    }
    mod.translator_context->rom.insert(mod.translator_context->rom.end(), binary.begin(), binary.end());
    return CodeModLoadError::Good;
}

} // namespace vexil::mods
