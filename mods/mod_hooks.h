// Hooks: mod functions that run when a hooked function is entered or returns, without replacing it.
// Translated code calls run_hook with the hooked place's slot; each hook sees the registers as they
// were when run_hook began, and no hook's changes survive it. The slot table is filled by the loader
// while no mod code runs and read without a lock.
#pragma once

#include "mods/code_handle.h"
#include "vexil/context.h"

#include <cstddef>
#include <cstdint>

namespace vexil::mods {

class ModManager;

// Makes the table hold exactly `count` slots; new slots are empty entry slots.
void resize_hook_slots(std::size_t count);
// Whether the slot's hooks run at the hooked function's return rather than its entry.
void set_hook_slot_return(std::size_t slot, bool at_return);
void add_hook(std::size_t slot, std::uint64_t mod_index, FunctionRef function);
// Puts every slot's hooks in load order: ascending for entry slots, descending for return slots.
void sort_hooks(const ModManager& manager);
void clear_hooks();
std::size_t hook_slot_count();
// Whether the slot holds at least one hook; false for a slot past the table.
bool hook_slot_has_hooks(std::size_t slot);

// Runs the slot's hooks. A slot past the table is fatal: the player is told and the process ends
// with status 1.
void run_hook(std::uint8_t* rdram, vexil_context* ctx, std::uint64_t slot);

// The registers as run_hook found them, for the innermost hook running on this thread; null outside
// any hook.
const vexil_context* saved_hook_context();

} // namespace vexil::mods
