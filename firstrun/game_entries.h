// The game-entry records `main` registers with the runtime: one per runnable edition.
#pragma once

#include "gamedata/editions.h"
#include "runtime/game_registry.h"

#include <vector>

namespace zanth {

// One record per runnable row of `table`, in table order: digest, header name, title,
// game id, mod game id and boot entry of the edition, the given boot and on-init callbacks, and
// the routine that unpacks the ROM's code into the edition's code blob (for a ROM of no row of
// `table` it gives nothing). `table` must outlive the records.
std::vector<vexil::GameEntry> runnable_game_entries(vexil::GameCallback boot_entry,
                                                    vexil::GameCallback on_init,
                                                    EditionTable table = editions());

} // namespace zanth
