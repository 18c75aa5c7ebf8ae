// The ring of the last twelve transform scans, kept for the diagnostics that compare the host's view
// of a task with the renderer's. The graphics thread saves into it; the console copies it out.
#pragma once

#include "gfx/ids_scan.h"

#include <cstddef>
#include <vector>

namespace zanth::ids {

inline constexpr std::size_t ring_slots = 12;

// Copies the current scan into the oldest slot.
void save_to_ring();

// A copy of every slot, oldest first. Slots never written are empty (task number 0, no transforms).
std::vector<TaskScan> ring_oldest_first();

} // namespace zanth::ids
