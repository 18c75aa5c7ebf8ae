// What the mod system finds by name: the functions exported to mods (plain, or receiving the importing
// mod's number) and the base game's events. In each table a name registered twice keeps its first
// entry.
#pragma once

#include "vexil/host_table.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexil::overlays {

using ModIdFunction = void (*)(std::uint8_t* rdram, vexil_context* ctx, std::size_t mod_number);

void add_export(const std::string& name, vexil_host_function_t function);
void add_export_with_mod_id(const std::string& name, ModIdFunction function);
// Null when nothing is exported under the name.
vexil_host_function_t find_export(const std::string& name);
ModIdFunction find_export_with_mod_id(const std::string& name);

// Gives the names of a list ended by a null name the indices 0, 1, 2, ... in list order.
void register_base_events(const char* const* names);
// The event's index, or -1.
std::int32_t find_base_event(const std::string& name);
// The number of base events: the first index that mods' own events receive.
std::uint32_t get_base_event_index();

} // namespace vexil::overlays
