// The runtime's entry points that every code handle hands to the code it brings.
#pragma once

#include "mods/code_handle_callbacks.h"

#include <cstdint>

namespace vexil::mods {

CodeHandleCallbacks runtime_code_callbacks(std::uint32_t base_event_index);

} // namespace vexil::mods
