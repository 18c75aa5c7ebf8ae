// Which base functions a load translates again with hook calls: the hooked points no mod replacement
// runs itself, grouped into the sections and functions that hold them, with the relocations inside
// those functions and the hook slots each function runs at entry and at return. Hooks on functions
// the base game's own patches replaced are set aside, to be regenerated from the patch code.
#pragma once

#include "runtime/mod_system.h"
#include "runtime/overlays.h"
#include "runtime/patch_sections.h"
#include "vexil/section_table.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vexil::mods {

// A hooked point whose slot no replacement runs, with that slot.
struct UnprocessedHook {
    std::uint32_t section_rom = 0;
    std::uint32_t guest_address = 0;
    bool at_return = false;
    std::size_t slot = 0;
};

struct HookRegenerationPlan {
    struct Section {
        std::uint32_t rom = 0;
        std::uint32_t guest_address = 0;
        std::uint16_t runtime_section = 0; // position in the runtime's table
        std::size_t first_function = 0;
        std::size_t first_relocation = 0;
        bool has_relocations = false;
    };
    struct Function {
        std::uint32_t offset = 0; // from the section's start
        std::uint32_t size = 0;   // bytes
    };
    // A hook on a base function whose code the base game's own patches replaced.
    struct PatchedHook {
        std::size_t patch_section = 0;
        std::size_t patch_function = 0;
        std::uint32_t section_rom = 0;
        std::uint32_t guest_address = 0;
        bool at_return = false;
        std::size_t slot = 0;
    };

    std::vector<Section> sections;
    std::vector<Function> functions; // grouped by section, in the hooks' order
    std::vector<vexil_relocation_record> relocations;
    std::vector<vexil_host_function_t> native_entries; // one per function
    std::unordered_map<std::uint64_t, std::uint64_t> entry_hooks;  // function number to slot
    std::unordered_map<std::uint64_t, std::uint64_t> return_hooks; // function number to slot
    std::vector<PatchedHook> patched_hooks;
};

// Base functions whose native code the base game's own patches replaced, with where the patch lies.
using PatchedBaseFunctions = std::unordered_map<vexil_host_function_t, overlays::PatchFunctionPlace>;

// Walks the hooks (sorted by section ROM address, then guest address) over the base sections and fills
// `plan`. Empty on success; else one failure with an empty mod id: the hooked section or function does
// not exist, or the function has no size.
std::vector<ModLoadFailure> collect_base_hook_functions(const std::vector<UnprocessedHook>& hooks,
                                                        const overlays::SectionRomMap& section_rom_map,
                                                        const PatchedBaseFunctions& patched,
                                                        HookRegenerationPlan& plan);
// The same walk over the base patches' sections (by their ROM addresses); every function goes into the
// plan.
std::vector<ModLoadFailure> collect_patch_hook_functions(const std::vector<UnprocessedHook>& hooks,
                                                         const overlays::PatchSectionMap& patch_section_map,
                                                         HookRegenerationPlan& plan);

} // namespace vexil::mods
