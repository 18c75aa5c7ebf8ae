// Values the host keeps about the running game for other parts of the program: the guest
// memory base once the game boots, and how far the game's boot entry has come.
#pragma once

#include <atomic>
#include <cstdint>

namespace zanth {

// The guest memory base (guest address 0x80000000); null until the boot entry runs.
extern std::atomic<std::uint8_t*> rdram;

// 0 before the boot entry, 1 while it runs, 2 after it returned.
extern std::atomic<std::int32_t> entry_state;

} // namespace zanth
