// Mod events: numbered points that a mod's code announces and that mods' callbacks listen to. Each
// callback starts from the announcer's registers and no callback's changes survive the announcement.
// The table is filled by the loader while no mod code runs and read without a lock.
#pragma once

#include "mods/code_handle.h"
#include "vexil/context.h"

#include <cstddef>
#include <cstdint>

namespace vexil::mods {

class ModManager;

// Makes the table hold exactly `count` events; new events have no callbacks.
void resize_events(std::size_t count);
void add_event_callback(std::size_t event, std::uint64_t mod_index, FunctionRef function);
// Puts every event's callbacks in load order.
void sort_event_callbacks(const ModManager& manager);
void clear_event_callbacks();
std::size_t event_count();

// Runs the event's callbacks. An event past the table is fatal: the player is told and the process
// ends with status 1.
void vexil_trigger_event(std::uint8_t* rdram, vexil_context* ctx, std::uint32_t event);

} // namespace vexil::mods
