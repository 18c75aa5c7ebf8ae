// The hook and event tables are read without a lock by mod code on guest threads, so they may only
// change while no guest thread exists (mods are loaded and unloaded before the game's threads start).
// Debug builds check that.
#pragma once

#include "runtime/guest_threads.h"

#include <cassert>

namespace vexil::mods {

inline void assert_no_guest_threads() {
    assert(drovik::threads::live_count() == 0 && "mod tables change only while no guest thread exists");
}

} // namespace vexil::mods
