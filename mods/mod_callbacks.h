// What hooks and event callbacks share: a mod function listed with the mod that registered it, kept
// in load order, and run so that each starts from the same registers.
#pragma once

#include "mods/code_handle.h"
#include "vexil/context.h"

#include <cstdint>
#include <vector>

namespace vexil::mods {

class ModManager;

struct ModCallback {
    std::uint64_t mod_index = 0;
    FunctionRef function;
};

// Orders the list by its mods' load-order positions (mods with no position last when ascending).
void sort_by_load_order(std::vector<ModCallback>& callbacks, const ModManager& manager, bool descending);

// Calls each function in turn with (rdram, ctx), putting `saved` back over the context after each.
void run_from(const std::vector<ModCallback>& callbacks, std::uint8_t* rdram, vexil_context* ctx,
              const vexil_context& saved);

} // namespace vexil::mods
