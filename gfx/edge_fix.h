// Edge fix: corrects the game's display lists at the frame's edges in each graphics task.
#pragma once

#include <atomic>
#include <cstdint>

namespace zanth::dledit {

// Edits the task's display lists in guest memory before the renderer parses them.
// Stand-in: the edit itself is not built yet, so lists are left as the game wrote them.
void apply_edge_fix(std::uint8_t* rdram, std::uint32_t display_list);

// Full-screen scissors widened, and depth clears followed by the black ring clear. Stand-in: with
// the edit not built, both stay 0.
extern std::atomic<std::uint64_t> edge_fix_count;
extern std::atomic<std::uint64_t> ring_clear_count;

} // namespace zanth::dledit
