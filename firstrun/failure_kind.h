// Why a game-library preparation failed; picks the page the player sees afterwards.
#pragma once

#include <cstdint>

namespace zanth::firstrun {

enum class FailureKind : int32_t {
    none = 0,
    cancelled = 1,
    no_compiler = 2,
    disk_full = 3,
    build_failed = 4,
};

} // namespace zanth::firstrun
