// Registration of the functions the mod interface exports to mods, by kind.
#pragma once

namespace vexil::mods {

void register_heap_exports();
void register_config_exports();
void register_hook_exports();

} // namespace vexil::mods
