// Where the game hooks of the graphics enhancements find the game's address table: the active code
// class's, read afresh at every use, unless a host that runs the hooks without an activated edition
// (the tests' hook kit) supplies its own.
#pragma once

#include "gamedata/game_symbols.h"

#include <cstdint>

namespace zanth::gamehooks {

using SymbolSource = const GameSymbols* (*)();

// Null gives the active class's table again.
void set_symbol_source(SymbolSource source);

// The table the hooks use now; null before an edition is active.
const GameSymbols* symbols();

// An address in the console's 8 MiB, where the hooks may read and write game data.
constexpr bool in_console_memory(std::uint64_t address, std::uint32_t bytes = 4) {
    return address >= 0x8000'0000u && address + bytes <= 0x8080'0000u;
}

} // namespace zanth::gamehooks
