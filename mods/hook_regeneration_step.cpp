// The last step of a load at game start: hooked base functions translated again with their hook
// calls, from the game's code or, for functions the base game's own patches replaced, from the patch
// code.
#include "mods/mod_manager.h"

#include <algorithm>

namespace vexil::mods {

namespace {

ModLoadFailure internal_failure() {
    return {{}, static_cast<std::uint32_t>(ModLoadError::FailedToLoadCode), "Code mod loading internal error"};
}

} // namespace

std::vector<ModLoadFailure> ModManager::regenerate_hooked_functions(std::vector<UnprocessedHook> hooks,
                                                                    const overlays::SectionRomMap& section_rom_map,
                                                                    const PatchedBaseFunctions& patched,
                                                                    std::span<const std::uint8_t> rom_view) {
    // Entries still jumping into code of an earlier load go back first: that code is about to go.
    restore_regenerated_entries(regenerated_entries_);
    regenerated_code_handle_.reset();
    regenerated_patch_code_handle_.reset();

    HookRegenerationPlan plan;
    if (std::vector<ModLoadFailure> errors = collect_base_hook_functions(hooks, section_rom_map, patched, plan);
        !errors.empty()) {
        return errors;
    }
    if (!plan.functions.empty()) {
        regenerated_code_handle_ = build_regenerated_code_handle(plan, rom_view, regenerated_entries_);
        if (regenerated_code_handle_ == nullptr) {
            restore_regenerated_entries(regenerated_entries_);
            return {internal_failure()};
        }
    }
    if (plan.patched_hooks.empty()) return {};

    std::vector<UnprocessedHook> patch_hooks;
    for (const HookRegenerationPlan::PatchedHook& hook : plan.patched_hooks) {
        const vexil_function_record* function = overlays::get_patch_function(hook.patch_section, hook.patch_function);
        if (function == nullptr) return {internal_failure()};
        patch_hooks.push_back({overlays::get_patch_section_rom(hook.patch_section),
                               overlays::get_patch_section_ram(hook.patch_section) + function->offset, hook.at_return,
                               hook.slot});
    }
    std::sort(patch_hooks.begin(), patch_hooks.end(), [](const UnprocessedHook& a, const UnprocessedHook& b) {
        return std::pair(a.section_rom, a.guest_address) < std::pair(b.section_rom, b.guest_address);
    });
    const overlays::PatchSectionMap patch_section_map = overlays::get_patch_section_map();
    HookRegenerationPlan patch_plan;
    if (std::vector<ModLoadFailure> errors = collect_patch_hook_functions(patch_hooks, patch_section_map, patch_plan);
        !errors.empty()) {
        return errors;
    }
    regenerated_patch_code_handle_ =
        build_regenerated_code_handle(patch_plan, overlays::get_patch_data(), regenerated_entries_);
    if (regenerated_patch_code_handle_ == nullptr) {
        restore_regenerated_entries(regenerated_entries_);
        regenerated_code_handle_.reset();
        return {internal_failure()};
    }
    return {};
}

} // namespace vexil::mods
