// Undoing a load at game start, and the runtime tables a load sizes before it builds code handles.
#include "mods/mod_manager.h"

#include "mods/mod_events.h"
#include "mods/mod_hooks.h"
#include "runtime/mod_exports.h"

namespace vexil::mods {

void ModManager::size_event_and_hook_tables() {
    resize_events(num_events_);
    resize_hook_slots(hook_slot_indices_.size());
    processed_hook_slots_.assign(hook_slot_indices_.size(), false);
}

void ModManager::unload_mods() {
    for (const auto& [entry, replaced] : replaced_functions_) {
        restore_code_bytes(reinterpret_cast<void*>(entry), replaced.saved_bytes);
    }
    replaced_functions_.clear();
    restore_regenerated_entries(regenerated_entries_);
    {
        std::lock_guard lock(mod_state_mutex_);
        loaded_mods_.clear();
        active_game_ = no_position;
    }
    hook_slot_indices_.clear();
    processed_hook_slots_.clear();
    bound_call_stubs_.clear();
    clear_event_callbacks();
    clear_hooks();
    num_events_ = overlays::get_base_event_index();
}

} // namespace vexil::mods
