// The display-list canary: checks that nothing but the host's intended edits changed a graphics task's
// display lists while the renderer walked them. Stand-in: the canary is not built yet, so it is never
// enabled and its snapshot and check do nothing.
#pragma once

#include <cstdint>

namespace zanth::dlcanary {

bool enabled();
// Before the walk: records the lists reachable from `list`.
void snapshot(std::uint8_t* rdram, std::uint32_t list);
// After the walk of task n: compares them with the snapshot.
void check(std::uint8_t* rdram, std::uint64_t task);

} // namespace zanth::dlcanary
