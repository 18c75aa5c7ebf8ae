/*
 * Keeps a replaceable table function in an atomic; symbols loads it once per call, so the null
 * test and the call use the same pointer.
 */
#include "gfx/game_symbol_source.h"

#include "gamedata/activation.h"

#include <atomic>

namespace zanth::gamehooks {

namespace {
std::atomic<SymbolSource> source{nullptr};
} // namespace

void set_symbol_source(SymbolSource replacement) {
    source.store(replacement);
}

const GameSymbols* symbols() {
    const SymbolSource chosen = source.load();
    return chosen != nullptr ? chosen() : game_symbols();
}

} // namespace zanth::gamehooks
