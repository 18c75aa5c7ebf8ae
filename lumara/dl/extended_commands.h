// The renderer's extended display-list commands: the marked no-op that switches them on and off, and
// the dispatcher that runs a command of the chosen extended opcode through the 52-entry table.
#pragma once

#include "lumara/dl/gbi.h"

#include <cstdint>

namespace Lumara {

// The no-op carrying this in w0's low 24 bits controls the extended set.
constexpr uint32_t ExtendedMagic = 0x4C554D;
// Extended commands are indexed by w0's low 24 bits; higher indices are ignored.
constexpr uint32_t ExtendedCommandCount = 52;

// Runs the extended command at the cursor by its index.
void gbiExtendedDispatch(State* state, DisplayList** cursor);
// Fills the process-wide table of extended handlers (at most once; safe from any thread).
void gbiRegisterExtendedHandlers();

// The table's groups, each filling its own indices.
using ExtendedTable = GBIFunction[ExtendedCommandCount];
void gbiInstallExtendedAlignment(ExtendedTable& table); // 2 to 8
void gbiInstallExtendedStacks(ExtendedTable& table);    // 21 to 42
void gbiInstallExtendedSettings(ExtendedTable& table);  // the rest

} // namespace Lumara
