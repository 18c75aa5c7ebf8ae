// Registration of the functions the host exports to mods, by kind, in the runtime's export tables.
// The runtime's start calls them once, in this order, after guest memory is reserved.
#pragma once

#include "vexil/context.h"

#include <cstdint>

namespace vexil::mods {

// "vexil_alloc" and "vexil_free".
void register_heap_exports();
// "vexil_free": returns the block at the guest address in r4 to the mod heap (0 does nothing).
void free_heap_block(std::uint8_t* rdram, vexil_context* ctx);

// The option getters, the mod's version, the save file switch, the paths and the dependency query.
void register_config_exports();
// The eleven "vexilhook_get_return_*" readers of a hooked function's result.
void register_hook_exports();

} // namespace vexil::mods
