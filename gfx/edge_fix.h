// Edge fix: the first display-list edit of each graphics task. The game's full-screen scissors stop one
// pixel short of the image's right and bottom edges; they are widened to the whole image, and after the
// game has cleared its depth image the next colour image gets a black clear. Off with --no-edge-fix.
#pragma once

#include <atomic>
#include <cstdint>

namespace zanth::dledit {

// Edits the task's display lists in guest memory, in place, before the renderer parses them; `rdram`
// stands for physical address 0. Does nothing with a null base or with --no-edge-fix.
void apply_edge_fix(std::uint8_t* rdram, std::uint32_t display_list);

// Full-screen scissors widened, and black clears written after depth clears, since start.
extern std::atomic<std::uint64_t> edge_fix_count;
extern std::atomic<std::uint64_t> ring_clear_count;

} // namespace zanth::dledit
