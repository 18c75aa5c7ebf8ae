// Loading the enabled mods of a game at its start, phase by phase: selection and version checks, at
// most one ROM patch, dependencies, code placement, code handles, linking, hook slots and the hooked
// base functions translated again. Every phase runs over all of its mods; the first phase with a
// failure undoes the load and reports them.
#include "mods/mod_manager.h"

#include "mods/bps_patch.h"
#include "mods/mod_events.h"
#include "mods/mod_hooks.h"
#include "mods/mod_label.h"
#include "platform/utf8.h"
#include "runtime/cartridge_image.h"
#include "runtime/game_registry.h"
#include "runtime/mod_exports.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vexil::mods {

namespace {

std::uint32_t load_error(ModLoadError error) {
    return static_cast<std::uint32_t>(error);
}

// A code step's failure as the load reports it: the code error's text, then ":" and its detail.
ModLoadFailure code_failure(const std::string& mod_id, CodeModLoadError error, const std::string& detail) {
    std::string text = code_mod_load_error_text(error);
    if (!detail.empty()) text += ":" + detail;
    return {mod_id, load_error(ModLoadError::FailedToLoadCode), std::move(text)};
}

// The game's code as the load reads it. A copy, so that it outlives the ROM a patch replaces.
std::vector<std::uint8_t> rom_view(const GameEntry& entry) {
    std::vector<std::uint8_t> view;
    if (entry.has_compressed_code) {
        // Compressed code without a routine leaves the view empty, which load_mods passes on to
        // load_mod_code as a false flag.
        if (entry.decompression_routine != nullptr) entry.decompression_routine(view, get_rom());
    } else {
        const std::span<const std::uint8_t> rom = get_rom();
        view.assign(rom.begin(), rom.end());
    }
    return view;
}

} // namespace

// An empty list means success, or that mods were already loaded. bytes_used is the total size of
// the code areas after a successful load and 0 in all other cases.
std::vector<ModLoadFailure> ModManager::load_mods(const GameEntry& entry, const std::string& game_mode,
                                                  std::uint8_t* rdram, std::uint32_t first_free,
                                                  std::uint32_t& bytes_used) {
    bytes_used = 0;
    // Mod events are numbered upwards from the base game's count, so the counter restarts here for
    // each load.
    num_events_ = overlays::get_base_event_index();
    code_mods_to_load_.clear();
    // Taken before any ROM patch is applied, so code placement and the renewed translation of
    // hooked functions both read the unpatched game.
    const std::vector<std::uint8_t> view = rom_view(entry);
    const PatchedBaseFunctions patched = overlays::get_patched_base_functions();

    const std::uint64_t game = game_index(entry.mod_game_id);
    if (game == no_position) return {{entry.mod_game_id, load_error(ModLoadError::InvalidGame), {}}};
    if (!replaced_functions_.empty()) {
        std::printf("Mods already loaded!\n");
        std::fflush(stdout);
        return {};
    }
    const overlays::SectionRomMap& section_rom_map = overlays::get_section_rom_map();

    std::vector<ModLoadFailure> errors;
    // Called after a phase has gone through its mods, so one attempt reports all of that phase's
    // failures. With no errors it changes nothing.
    const auto failed = [&] {
        if (errors.empty()) return false;
        bytes_used = 0;
        unload_mods();
        return true;
    };

    // Selection, in opening order.
    std::vector<std::size_t> active;
    {
        // The lock covers just the reading of the enabled sets; the selection is then kept in
        // `active`, and later phases work from that or from code_mods_to_load_.
        std::lock_guard lock(mod_state_mutex_);
        for (std::size_t i = 0; i < opened_mods_.size(); ++i) {
            const ModHandle& mod = opened_mods_[i];
            const std::string& id = mod.manifest.mod_id;
            if (!mod.supports_game(game) ||
                (!enabled_mods_.contains(id) && !auto_enabled_mods_.contains(id))) {
                continue;
            }
            // A mod that brings its own game mode loads only when its id is the mode being
            // started.
            if (mod.manifest.custom_gamemode && id != game_mode) continue;
            active.push_back(i);
            // The whole selection is entered before any mod starts loading, so looking up a
            // dependency does not depend on which mod comes first.
            loaded_mods_.try_emplace(id, i);
        }
    }
    for (const std::size_t i : active) {
        ModHandle& mod = opened_mods_[i];
        std::printf("Loading mod %s\n", zanth::platform::escaped_text(mod.manifest.mod_id).c_str());
        std::fflush(stdout);
        std::string text;
        if (const ModLoadError error = start_mod_load(mod, text); error != ModLoadError::Good) {
            errors.push_back({mod.manifest.mod_id, load_error(error), text});
        }
    }
    if (failed()) return errors;

    // At most one ROM patch: the first patching mod's.
    const ModHandle* patching = nullptr;
    // First means first opened, not first in the player's load order. If A, B and C all patch, B
    // and C are each reported against A.
    for (const std::size_t i : active) {
        const ModHandle& mod = opened_mods_[i];
        if (std::find(mod.mod_content_types.begin(), mod.mod_content_types.end(), rom_patch_content_type_) ==
            mod.mod_content_types.end()) {
            continue;
        }
        if (patching == nullptr) {
            patching = &mod;
        } else {
            // Copies of one mod share their display name: only ids and package files tell them apart.
            errors.push_back({mod.manifest.mod_id, load_error(ModLoadError::RomPatchConflict),
                              mod_label(mod.manifest) + " conflicts with " + mod_label(patching->manifest)});
        }
    }
    if (failed()) return errors;
    if (patching != nullptr) {
        PackageFileRead patch_read = PackageFileRead::Missing;
        const std::vector<std::uint8_t> patch =
            patching->manifest.file_handle->read_file("patch.bps", patch_read);
        std::vector<std::uint8_t> patched_rom;
        // A patch that cannot be read is reported with the reason; one that was read but does not
        // apply has no detail.
        if (patch_read != PackageFileRead::Ok) {
            errors.push_back({patching->manifest.mod_id, load_error(ModLoadError::InvalidRomPatch),
                              package_file_problem("patch.bps", patch_read)});
        } else if (apply_bps_patch(get_rom(), patch, patched_rom) != 0) {
            errors.push_back({patching->manifest.mod_id, load_error(ModLoadError::InvalidRomPatch), {}});
        } else {
            // The ROM is exchanged only after the whole patch has applied, so a bad patch leaves
            // the old contents in place.
            set_rom_contents(std::move(patched_rom));
        }
        if (failed()) return errors;
    }

    for (const std::size_t i : active) {
        std::vector<DependencyFailure> failures;
        // One mod can add several failures, each reported as its own entry under that mod's id.
        check_dependencies(opened_mods_[i], failures);
        for (DependencyFailure& failure : failures) {
            errors.push_back(
                {opened_mods_[i].manifest.mod_id, load_error(failure.error), std::move(failure.detail)});
        }
    }
    if (failed()) return errors;

    // Code areas one after the other; each mod's events take the next global indices.
    std::vector<std::uint32_t> base_event_indices(opened_mods_.size(), 0);
    // With first_free 0x1000 and two mods using 0x200 and 0x100 bytes, the second is placed at
    // 0x1200 and bytes_used ends at 0x300.
    std::uint32_t load_address = first_free;
    for (const std::size_t i : code_mods_to_load_) {
        // Read before load_mod_code runs, so it is this mod's first index even when that call
        // moves the counter on.
        const std::uint64_t first_event = num_events_;
        std::uint32_t used = 0;
        std::string detail;
        const CodeModLoadError error =
            load_mod_code(rdram, section_rom_map, opened_mods_[i], load_address, !view.empty(), used, detail);
        if (error != CodeModLoadError::Good) {
            errors.push_back(code_failure(opened_mods_[i].manifest.mod_id, error, detail));
            // A failed mod takes no space, and the remaining mods are still tried so that their
            // failures are reported too.
            continue;
        }
        bytes_used += used;
        load_address += used;
        // Stored by index into opened_mods_, not by position in code_mods_to_load_, because the
        // next phase looks it up that way.
        base_event_indices[i] = static_cast<std::uint32_t>(first_event);
    }
    if (failed()) return errors;
    // The sizes are known only when all mods' code is placed, and link_mod needs the tables ready
    // before it adds callbacks and hooks.
    size_event_and_hook_tables();

    for (const std::size_t i : code_mods_to_load_) {
        std::string detail;
        if (const CodeModLoadError error =
                create_mod_code_handle(opened_mods_[i], base_event_indices[i], detail);
            error != CodeModLoadError::Good) {
            errors.push_back(code_failure(opened_mods_[i].manifest.mod_id, error, detail));
        }
    }
    if (failed()) return errors;
    // Begins only when all code mods have their handles, since an import can ask any other loaded
    // mod for an export.
    for (const std::size_t i : code_mods_to_load_) {
        std::string detail;
        if (const CodeModLoadError error = link_mod(opened_mods_[i], i, patched, detail);
            error != CodeModLoadError::Good) {
            errors.push_back(code_failure(opened_mods_[i].manifest.mod_id, error, detail));
        }
    }
    if (failed()) return errors;

    std::vector<UnprocessedHook> unprocessed;
    for (const auto& [point, slot] : hook_slot_indices_) {
        // Every slot learns here whether it runs at entry or return, which sort_hooks needs to
        // choose ascending or descending order.
        set_hook_slot_return(slot, point.at_return);
        if (!processed_hook_slots_[slot])
            unprocessed.push_back({point.section_rom, point.guest_address, point.at_return, slot});
    }
    if (!unprocessed.empty()) {
        // Puts the entry and return points of one function next to each other. at_return is not
        // compared, so either of the two may come first.
        std::sort(
            unprocessed.begin(), unprocessed.end(), [](const UnprocessedHook& a, const UnprocessedHook& b) {
                return std::pair(a.section_rom, a.guest_address) < std::pair(b.section_rom, b.guest_address);
            });
        // Overwriting the list loses nothing, because the check after linking has shown it to be
        // empty.
        errors = regenerate_hooked_functions(std::move(unprocessed), section_rom_map, patched, view);
        if (failed()) return errors;
    }

    // Linking added callbacks and hooks mod by mod in the order of code_mods_to_load_, so they are
    // sorted once all are present.
    sort_event_callbacks(*this);
    sort_hooks(*this);
    // Set last, so a failed load never changes the active game. While the game runs,
    // enable_mod_locked refuses mods that do not support it.
    set_active_game(game);
    return {};
}

} // namespace vexil::mods
