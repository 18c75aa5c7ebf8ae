// What the control console reads and calls of the running program. The program's console is built on
// the real ones; tests build consoles on fakes.
#pragma once

#include "gamedata/game_symbols.h"
#include "gamedata/version_info.h"
#include "host/stats.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zanth::ctl {

struct Environment {
    Stats* stats = nullptr;                           // the run's counters
    std::function<std::uint64_t()> now_ns;            // steady clock, nanoseconds
    std::function<std::uint8_t*()> rdram;             // guest 0x80000000 once the game booted, else null
    std::function<const VersionInfo*()> version;      // the active edition, or null
    std::function<const GameSymbols*()> symbols;      // the active code class's game addresses, or null
    std::function<std::uint32_t()> tv_type;           // the TV type handed to the game
    std::function<void(std::string_view)> write_line; // writes one reply line's text
    std::function<void()> crash;                      // hands the process to the crash report
};

} // namespace zanth::ctl
