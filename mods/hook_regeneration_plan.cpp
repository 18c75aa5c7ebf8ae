/*
 * Both public functions run the same walk, `collect`, and differ only in the SectionSource of
 * lookups they hand it and in whether a table of patched functions comes along. The walk remembers
 * the current section and function and looks them up again only when a hook's address differs from
 * the last, so hooks of one function must stand next to each other. What it finds is appended to
 * the plan, whose parts refer to each other by index. The first failure ends the walk and leaves
 * the plan partly filled.
 */
#include "mods/hook_regeneration_plan.h"

#include "mods/mod_errors.h"
#include "runtime/function_lookup.h"

#include <cstdio>
#include <optional>

namespace vexil::mods {

namespace {

// Where the walk finds sections, functions and relocations: the base game's sections or its patches'.
struct SectionSource {
    // Gets `map` handed back as its argument, since a plain function pointer cannot carry the
    // table. The other three lookups take the position it returns.
    std::optional<std::size_t> (*position)(const void* map, std::uint32_t rom);
    std::uint32_t (*guest_address)(std::size_t position);
    std::pair<const void*, std::uint64_t> (*relocations)(std::size_t position);
    bool (*function)(std::size_t position, std::uint32_t offset, vexil_function_record& out);
    // Not owned, and its real type is known only to the find_position instance stored in
    // `position`, so the two must be set as a pair.
    const void* map;
};

template <typename Map> std::optional<std::size_t> find_position(const void* map, std::uint32_t rom) {
    const Map& table = *static_cast<const Map*>(map);
    const auto found = table.find(rom);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

bool find_base_function(std::size_t position, std::uint32_t offset, vexil_function_record& out) {
    return overlays::find_section_function(static_cast<std::uint16_t>(position), offset, out);
}

// Yields for example "section: 0x1000 func: 0x80001040" after the error's text. With eight digits
// in both numbers the place takes 36 characters, which fits the buffer.
ModLoadFailure hook_failure(CodeModLoadError error, std::uint32_t section_rom, std::uint32_t guest_address) {
    char place[64];
    std::snprintf(place, sizeof place, "section: 0x%x func: 0x%08x", section_rom, guest_address);
    return {{}, static_cast<std::uint32_t>(ModLoadError::FailedToLoadCode), code_mod_load_error_text(error) + ":" + place};
}

std::vector<ModLoadFailure> collect(const std::vector<UnprocessedHook>& hooks, const SectionSource& source,
                                    const PatchedBaseFunctions* patched, HookRegenerationPlan& plan) {
    // Empty rather than 0 at the start, so the first hook always counts as a new section, even at
    // ROM address 0.
    std::optional<std::uint32_t> section_rom;
    std::size_t position = 0;
    std::uint32_t section_guest = 0;
    std::optional<std::uint32_t> function_guest;
    bool is_patched = false;
    overlays::PatchFunctionPlace patch_place{0, 0};
    const vexil_relocation_record* relocations = nullptr;
    std::uint64_t relocation_count = 0;
    std::uint64_t relocation_cursor = 0;

    for (const UnprocessedHook& hook : hooks) {
        if (hook.section_rom != section_rom) {
            const std::optional<std::size_t> found = source.position(source.map, hook.section_rom);
            if (!found) return {hook_failure(CodeModLoadError::InvalidHook, hook.section_rom, hook.guest_address)};
            section_rom = hook.section_rom;
            position = *found;
            section_guest = source.guest_address(position);
            const auto [records, count] = source.relocations(position);
            relocations = static_cast<const vexil_relocation_record*>(records);
            // A section may have no relocation table; a count of 0 then keeps the loops below from
            // touching the null pointer.
            relocation_count = records == nullptr ? 0 : count;
            relocation_cursor = 0;
            // The start indexes are taken before any function of this section is added. Its
            // functions and relocations therefore run up to the next section's start indexes, or
            // to the end of the vectors, and there may be none.
            plan.sections.push_back({hook.section_rom, section_guest, static_cast<std::uint16_t>(position),
                                     plan.functions.size(), plan.relocations.size(), relocation_count != 0});
            // The same guest address in another section must be looked up anew.
            function_guest.reset();
        }
        // An entry hook and a return hook on one function pass here once, so the function is added
        // a single time.
        if (hook.guest_address != function_guest) {
            vexil_function_record record{};
            // The lookup wants an offset: a hook at 0x80001040 in a section at 0x80001000 gives
            // 0x40.
            if (!source.function(position, hook.guest_address - section_guest, record)) {
                return {hook_failure(CodeModLoadError::InvalidHook, hook.section_rom, hook.guest_address)};
            }
            if (record.size == 0) {
                return {hook_failure(CodeModLoadError::CannotBeHooked, hook.section_rom, hook.guest_address)};
            }
            function_guest = hook.guest_address;
            is_patched = false;
            if (patched != nullptr) {
                if (const auto found = patched->find(record.function); found != patched->end()) {
                    is_patched = true;
                    patch_place = found->second;
                }
            }
            if (!is_patched) {
                plan.functions.push_back({record.offset, record.size});
                // Pushed together with the function, so both vectors share one index.
                plan.native_entries.push_back(record.function);
                // Summed in 64 bits, because offset and size together could wrap around in 32.
                const std::uint64_t end = std::uint64_t{record.offset} + record.size;
                // Relies on relocations in ascending offset order, as the cursor never moves back
                // within a section. For a function at 0x40 of size 0x20, one at 0x3C is skipped,
                // those at 0x40 and 0x5C are copied, and one at 0x60 stays for a later function.
                while (relocation_cursor < relocation_count && relocations[relocation_cursor].offset < record.offset) {
                    ++relocation_cursor;
                }
                while (relocation_cursor < relocation_count && relocations[relocation_cursor].offset < end) {
                    plan.relocations.push_back(relocations[relocation_cursor++]);
                }
            }
        }
        // An unpatched function is the last one pushed, so size() - 1 is its number here. A second
        // hook of the same kind on it would replace the slot.
        if (is_patched) {
            plan.patched_hooks.push_back({patch_place.position, patch_place.function_number, hook.section_rom,
                                          hook.guest_address, hook.at_return, hook.slot});
        } else {
            (hook.at_return ? plan.return_hooks : plan.entry_hooks)[plan.functions.size() - 1] = hook.slot;
        }
    }
    return {};
}

} // namespace

std::vector<ModLoadFailure> collect_base_hook_functions(const std::vector<UnprocessedHook>& hooks,
                                                        const overlays::SectionRomMap& section_rom_map,
                                                        const PatchedBaseFunctions& patched,
                                                        HookRegenerationPlan& plan) {
    const SectionSource source{&find_position<overlays::SectionRomMap>, &overlays::get_section_ram,
                               &overlays::get_section_relocs, &find_base_function, &section_rom_map};
    return collect(hooks, source, &patched, plan);
}

std::vector<ModLoadFailure> collect_patch_hook_functions(const std::vector<UnprocessedHook>& hooks,
                                                         const overlays::PatchSectionMap& patch_section_map,
                                                         HookRegenerationPlan& plan) {
    const SectionSource source{&find_position<overlays::PatchSectionMap>, &overlays::get_patch_section_ram,
                               &overlays::get_patch_section_relocs, &overlays::find_patch_section_function,
                               &patch_section_map};
    // Without a table `is_patched` stays false, so this walk adds nothing to `patched_hooks`.
    return collect(hooks, source, nullptr, plan);
}

} // namespace vexil::mods
