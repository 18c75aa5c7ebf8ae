// What a mod meets when it calls a function imported from an optional dependency that is not loaded:
// linking binds such an import to a stub that carries this handler and the import's place.
#pragma once

#include "vexil/host_table.h"

#include <cstdint>

namespace vexil::mods {

// `bound` holds the importing mod's opened index in its low 32 bits and the import's number in its
// symbol file in the high 32 bits. Shows "Fatal error in mod ..." and ends the process with status 1.
[[noreturn]] void unmet_dependency_handler(std::uint8_t* rdram, vexil_context* ctx, std::uint64_t bound);

} // namespace vexil::mods
