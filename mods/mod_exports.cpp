// Stand-in until the mod interface's exports land: nothing is exported to mods yet.
#include "mods/mod_exports.h"

namespace vexil::mods {

void register_heap_exports() {}
void register_config_exports() {}
void register_hook_exports() {}

} // namespace vexil::mods
