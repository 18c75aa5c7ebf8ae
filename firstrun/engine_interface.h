// The version of the interface between the host and the game library. Its records carry it,
// the first-run log's header names it and the library's manifest records it.
#pragma once

namespace zanth::firstrun {

inline constexpr int engine_interface_version = 7;

} // namespace zanth::firstrun
