/*
 * Translates base functions anew with hook calls and redirects their native entries to the result.
 * build_regeneration_context turns the plan and the code image into translator input;
 * build_regenerated_code_handle translates and links it, then saves and overwrites each entry. The
 * list of saved entries is what restore_regenerated_entries later uses to undo the jumps. The
 * returned handle owns the new code, so it must live as long as any entry jumps there.
 */
#include "mods/hook_regeneration.h"

#include "mods/live_code_handle.h"
#include "mods/mod_hooks.h"
#include "mods/runtime_code_callbacks.h"

#include <cstring>
#include <string>

namespace vexil::mods {

namespace {

// The hooks whose slots hold something. Linking fills the slots before a load regenerates, and a later
// load regenerates again, so a slot empty now stays empty for as long as this code runs: its call,
// a few nanoseconds on every entry or return, is left out.
LiveVexilerCodeHandle::HookTable filled_slots(const LiveVexilerCodeHandle::HookTable& hooks) {
    LiveVexilerCodeHandle::HookTable filled;
    for (const auto& [function, slot] : hooks) {
        if (hook_slot_has_hooks(slot)) filled.emplace(function, slot);
    }
    return filled;
}

} // namespace

// Functions are appended in plan order, so with the sections' ranges following one another from 0,
// index k means the same function in the plan, in the context and in the finished handle. On false
// the context is left partly filled.
bool build_regeneration_context(const HookRegenerationPlan& plan, std::span<const std::uint8_t> image,
                                N64Vexil::Context& context) {
    context = N64Vexil::Context{};
    context.rom.assign(image.begin(), image.end());
    // Regenerated code calls other base functions through the function lookup, so that it reaches
    // whatever code stands at their entries now.
    context.use_lookup_for_all_calls = true;
    for (std::size_t n = 0; n < plan.sections.size(); ++n) {
        const HookRegenerationPlan::Section& planned = plan.sections[n];
        N64Vexil::Section section;
        section.rom_addr = planned.rom;
        section.ram_addr = planned.guest_address;
        section.name = "patch_section_" + std::to_string(n);
        section.relocatable = planned.has_relocations;
        // A section stores only where its functions begin, so its range ends where the next
        // section's begins, or at the end of the list for the last one. With first_function values
        // 0 and 3 and five functions in all, the ranges are 0 to 2 and 3 to 4. Relocations are
        // divided the same way.
        const std::size_t end_function = n + 1 < plan.sections.size() ? plan.sections[n + 1].first_function
                                                                         : plan.functions.size();
        const std::size_t end_relocation = n + 1 < plan.sections.size() ? plan.sections[n + 1].first_relocation
                                                                           : plan.relocations.size();
        for (std::size_t r = planned.first_relocation; r < end_relocation; ++r) {
            const vexil_relocation_record& record = plan.relocations[r];
            // Record offsets count from the section's start, while the translator is given guest
            // addresses.
            section.relocs.push_back({planned.guest_address + record.offset, record.target_section_offset, 0,
                                      record.target_section, record.type, true});
        }
        context.sections.push_back(std::move(section));
        context.section_functions.emplace_back();
        for (std::size_t k = planned.first_function; k < end_function; ++k) {
            const HookRegenerationPlan::Function& function = plan.functions[k];
            N64Vexil::Function translated;
            translated.vram = planned.guest_address + function.offset;
            translated.rom = planned.rom + function.offset;
            translated.name = "patch_function_" + std::to_string(k);
            translated.section_index = static_cast<std::uint16_t>(n);
            // Added in 64 bits, so a large size cannot wrap past the comparison with the image's
            // length. The test has to precede the copy, which reads that range.
            const std::uint64_t end = std::uint64_t{translated.rom} + function.size;
            if (function.size % 4 != 0 || end > image.size()) return false;
            translated.words.resize(function.size / 4);
            std::memcpy(translated.words.data(), image.data() + translated.rom, function.size);
            context.functions_by_vram[translated.vram].push_back(k);
            context.section_functions[n].push_back(k);
            context.functions.push_back(std::move(translated));
        }
    }
    return true;
}

std::unique_ptr<ModCodeHandle> build_regenerated_code_handle(const HookRegenerationPlan& plan,
                                                             std::span<const std::uint8_t> image,
                                                             std::vector<RegeneratedEntry>& entries) {
    std::unique_ptr<ModCodeHandle> handle;
    {
        // This scope releases the context, with its copy of the whole image, before any entry is
        // changed.
        N64Vexil::Context context;
        if (!build_regeneration_context(plan, image, context)) return nullptr;
        // Maps the plan's section numbers, which the context uses, to the runtime's own.
        std::vector<std::uint64_t> section_map;
        for (const HookRegenerationPlan::Section& section : plan.sections) {
            section_map.push_back(section.runtime_section);
        }
        handle = std::make_unique<LiveVexilerCodeHandle>(context, runtime_code_callbacks(0),
                                                         filled_slots(plan.entry_hooks),
                                                         filled_slots(plan.return_hooks), std::move(section_map), true);
        // The text is not passed on; the caller learns of a failure only through the null result.
        std::string ignored;
        if (!handle->good() || handle->link_reference_symbols(context, ignored) != 0) return nullptr;
    }
    for (std::size_t k = 0; k < plan.native_entries.size(); ++k) {
        const vexil_host_function_t entry = plan.native_entries[k];
        // A null return from inside this loop destroys the handle while earlier entries still jump
        // into its code, so the caller must run restore_regenerated_entries before those functions
        // are called again.
        if (!has_room_for_jump(entry)) return nullptr;
        RegeneratedEntry saved{entry, {}};
        // Saved before the jump is written, since these are the bytes it covers.
        std::memcpy(saved.saved_bytes.data(), reinterpret_cast<const void*>(entry), saved.saved_bytes.size());
        if (!write_jump(reinterpret_cast<void*>(entry), handle->get_function_ref(k))) return nullptr;
        entries.push_back(saved);
    }
    return handle;
}

void restore_regenerated_entries(std::vector<RegeneratedEntry>& entries) {
    // Going backwards matters when one entry was changed twice: its second record holds the first
    // jump, and only the first record holds the bytes from before both.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        restore_code_bytes(reinterpret_cast<void*>(entry->entry), entry->saved_bytes);
    }
    entries.clear();
}

} // namespace vexil::mods
