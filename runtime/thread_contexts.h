// Register files owned by the calling host thread: the mod hook machinery keeps the contexts of hooked
// calls here, and its return-value exports read v0 of the last one.
#pragma once

#include "vexil/context.h"

#include <deque>

namespace vexil {

// This host thread's list: one zeroed record when the thread first asks, freed when the thread ends.
// A deque keeps the addresses of records stable while others are pushed or popped behind them.
std::deque<vexil_context>& thread_contexts();

} // namespace vexil
